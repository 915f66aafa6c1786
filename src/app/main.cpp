#include "config/Settings.h"
#include "userfile/EditorState.h"
#include "userfile/UserList.h"

#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QTreeView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
