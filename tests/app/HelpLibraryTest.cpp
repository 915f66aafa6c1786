/*
 * Checks the help library's parser on a small text, then the shipped library on its content: each
 * panel asked for has a title and text, and no number occurs twice. The last test fixes the order
 * of the places where the library is looked for.
 */
#include "app/HelpLibrary.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>

using namespace zarn;

TEST(HelpLibrary, PanelsByNumberWithTitleAndBody) {
    HelpLibrary lib;
    // The text mixes CRLF and LF, has a comment line and puts additional blanks around a title;
    // none of these may show in the panels.
    ASSERT_TRUE(lib.parse(".* comment\r\n:panel 2100 File menu\r\n<p>One</p>\r\n"
                          ":panel 7  Seven \n<p>Two</p>\n<p>Three</p>\n"));
    ASSERT_NE(lib.panel(2100), nullptr);
    EXPECT_EQ(lib.panel(2100)->title, "File menu");
    EXPECT_EQ(lib.panel(2100)->body, "<p>One</p>\n");
    EXPECT_EQ(lib.panel(7)->title, "Seven");
    // The last panel runs to the end of the text, and its body closes with one more line end than
    // that of 2100, which stops at the next :panel line.
    EXPECT_EQ(lib.panel(7)->body, "<p>Two</p>\n<p>Three</p>\n\n");
    EXPECT_EQ(lib.panel(8), nullptr);
    // Text without a single panel is a failure, not an empty library.
    EXPECT_FALSE(HelpLibrary().parse("no panels here"));
    EXPECT_FALSE(HelpLibrary().load("/nonexistent/ZARNPM.HLP"));
}

TEST(HelpLibrary, ShippedLibraryHasTextForEveryPanelTheProgramAsksFor) {
    HelpLibrary lib;
    ASSERT_TRUE(lib.load(ZARN_HELP_LIBRARY));
    // The dialogs' panels are checked by the dialog help test.
    std::vector<int> wanted = {help::kUsingHelp, help::kMainWindow};
    // These are menu item ids, not panel numbers; menuItemPanel translates them.
    for (int id : {200, 205, 206, 201, 202, 203, 204, 300, 303, 301, 304, 305, 302, 400, 401})
        wanted.push_back(help::menuItemPanel(id).value());
    for (int panel : wanted) {
        const HelpLibrary::Panel* p = lib.panel(panel);
        ASSERT_NE(p, nullptr) << panel;
        EXPECT_FALSE(p->title.isEmpty()) << panel;
        EXPECT_GT(p->body.trimmed().size(), 20) << panel;
    }
}

TEST(HelpLibrary, ShippedLibraryHoldsEachPanelOnce) {
    // A second panel of one number would silently take the first one's place.
    QFile file(ZARN_HELP_LIBRARY);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::set<int> seen;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(":panel "))
            continue;
        // ":panel " has 7 characters, so the rest of ":panel 2100 File menu" starts with the
        // number and the first blank ends it.
        const int number = line.mid(7).split(' ').value(0).toInt();
        // insert() answers false for a number already in the set. EXPECT goes on after a failure,
        // so one run lists every repeat.
        EXPECT_TRUE(seen.insert(number).second) << "panel " << number << " twice";
    }
}

TEST(HelpLibrary, LookedForBesideTheProgramThenInTheInstalledDataThenInTheStartDirectory) {
    // The second argument is relative to the program's directory and the result is normalized:
    // /usr/bin with ../share/zarnpm becomes /usr/share/zarnpm.
    EXPECT_EQ(helpLibraryCandidates("/usr/bin", "../share/zarnpm", "/bbs/max"),
              QStringList({"/usr/bin/ZARNPM.HLP", "/usr/share/zarnpm/ZARNPM.HLP",
                           "/bbs/max/ZARNPM.HLP"}));
    EXPECT_EQ(helpLibraryCandidates("/opt/zarn/bin", "../share/zarnpm", "/")[1],
              "/opt/zarn/share/zarnpm/ZARNPM.HLP");
}
