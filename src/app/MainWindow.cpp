#include "app/MainWindow.h"

#include "app/Commands.h"
#include "app/GuiEditingDialogs.h"
#include "app/GuiOperator.h"
#include "app/HelpDesk.h"
#include "app/HelpLibrary.h"
#include "app/MessageBoxTitles.h"
#include "app/ProductInfoDialog.h"
#include "app/UserListView.h"
#include "app/WindowPos.h"
#include "app/WorkerWindow.h"
#include "config/Profile.h"
#include "edit/EditorState.h"
#include "rexx/MacroOutputDesk.h"
#include "userfile/LongOperation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zarn {
namespace {

struct ToolButtonSpec {
    int id;
    int menuItem; // the menu item whose action the button shares
    const char* hint;
};

// The ten fixed buttons, left to right.
constexpr ToolButtonSpec kToolButtons[] = {
    {602, 205, "Zarn/PM - Sort Users"},
    {603, 206, "Zarn/PM - REXX Macro"},
    {604, 201, "Zarn/PM - Save Changes"},
    {605, 202, "Zarn/PM - Revert From Changes"},
    {606, 203, "Zarn/PM - Pack User File"},
    {607, 303, "Zarn/PM - Find User"},
    {608, 301, "Zarn/PM - Edit User"},
    {609, 305, "Zarn/PM - Append User Record"},
    {610, 304, "Zarn/PM - Apply User Template"},
    {611, 302, "Zarn/PM - Toggle DEL Flag"},
};
constexpr int kFirstMacroButton = 612;
constexpr int kButtonSize = 20;
// "Last REXX Output...", beside "REXX Macro...".
constexpr int kLastOutputItem = 208;

QIcon buttonIcon(int id) {
    return QIcon(QStringLiteral(":/icons/%1.png").arg(id));
}

QKeySequence ctrl(char key) {
    return QKeySequence(Qt::CTRL | Qt::Key(key));
}
QKeySequence ctrlShift(char key) {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(key));
}

} // namespace

MainWindow::MainWindow(StartOptions options, std::optional<WorkerOperations> operations,
                       QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)), m_state(std::make_unique<EditorState>()) {
    setObjectName(QStringLiteral("mainWindow"));
    fitMessageBoxesToTitles();
    setWindowTitle(normalTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/500.png")));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus(); // the tool bar shares the menu's actions
    buildToolBar();
    layout->addWidget(m_toolBar);
    auto* line = new QFrame(client);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);
    m_list = new UserListView(client);
    layout->addWidget(m_list, 1);
    setCentralWidget(client);

    disableFileCommandsUntilLoaded();
    connect(m_list, &UserListView::rowActivated, this, [this] { postCommand(CMD_EDIT); });
    connect(m_list, &UserListView::helpRequested, this, [] { showHelpIndex(); });
    buildStatusBar();
    connect(m_list, &UserListView::countsChanged, this, &MainWindow::showStatus);

    m_macroOutput = std::make_unique<MacroOutputDesk>(
        this, [this] { QCoreApplication::postEvent(this, new CommandEvent(NOTE_HALT_MACRO)); });
    connect(m_macroOutput.get(), &MacroOutputDesk::lastOutputKept, this,
            [this] { m_actions[kLastOutputItem]->setEnabled(!m_locked); });
    m_operator = std::make_unique<GuiOperator>(*this, *m_list);
    m_editingDialogs = std::make_unique<GuiEditingDialogs>(this);
    m_operations = operations
                       ? std::move(*operations)
                       : WorkerOperations::standard(*m_editingDialogs, *m_operator, m_options);
    m_worker = std::make_unique<WorkerWindow>(*m_state, *m_operator, *m_operator, m_operations,
                                              m_options, this);
    m_thread = std::make_unique<WorkerThread>(*m_worker);
    m_thread->setObjectName(QStringLiteral("worker"));
    m_worker->moveToThread(m_thread.get());
    m_thread->start();

    // The wait pointer while a long write runs on the worker.
    setLongOperationListener([](bool running) {
        QMetaObject::invokeMethod(
            qApp,
            [running] {
                if (running)
                    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                else
                    QGuiApplication::restoreOverrideCursor();
            },
            Qt::QueuedConnection);
    });
}

MainWindow::~MainWindow() {
    m_tearingDown = true;
    setLongOperationListener({});
    if (m_thread && m_thread->isRunning()) {
        // Normally the worker has ended before the window goes. When it has not, end it, and
        // keep serving its calls on this thread until it is gone. A macro it runs is halted
        // (again while it has not ended): one waiting for input would never end by itself.
        m_worker->forceQuit();
        while (!m_thread->wait(QDeadlineTimer(20))) {
            haltMacro();
            QCoreApplication::processEvents();
        }
    }
    m_thread.reset();
    m_worker.reset();
    m_macroOutput.reset();
}

QString MainWindow::normalTitle() {
    return QStringLiteral("Zarn/PM Professional");
}

void MainWindow::addMenuItem(QMenu* menu, int id, const QString& text, QList<QKeySequence> keys) {
    auto* action = menu->addAction(text);
    action->setProperty("menuId", id);
    action->setObjectName(QStringLiteral("action%1").arg(id));
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [this, id] { runMenuCommand(id); });
    m_actions[id] = action;
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->menuAction()->setProperty("menuId", 200);
    addMenuItem(file, 205, QStringLiteral("S&ort...\tCtrl+O"), {ctrl('O'), ctrlShift('O')});
    file->addSeparator();
    addMenuItem(file, 206, QStringLiteral("REXX &Macro...\tCtrl+M"), {ctrl('M'), ctrlShift('M')});
    addMenuItem(file, kLastOutputItem, QStringLiteral("&Last REXX Output..."));
    m_actions[kLastOutputItem]->setEnabled(false); // until a macro has run
    file->addSeparator();
    addMenuItem(file, 201, QStringLiteral("&Save\tCtrl+S"), {ctrl('S'), ctrlShift('S')});
    addMenuItem(file, 202, QStringLiteral("&Revert\tCtrl+R"), {ctrl('R'), ctrlShift('R')});
    file->addSeparator();
    addMenuItem(file, 203, QStringLiteral("&Pack && Save\tCtrl+P"), {ctrl('P'), ctrlShift('P')});
    file->addSeparator();
    addMenuItem(file, 207, QStringLiteral("&Export List..."));
    file->addSeparator();
    addMenuItem(file, 204, QStringLiteral("E&xit\tAlt+F4"), {QKeySequence(Qt::Key_F3)});
    connect(file, &QMenu::aboutToShow, this, &MainWindow::refreshFileMenu);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->menuAction()->setProperty("menuId", 250);
    addMenuItem(edit, 251, QStringLiteral("&Undo\tCtrl+Z"), {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    addMenuItem(
        edit, 252, QStringLiteral("&Redo\tCtrl+Y"),
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_actions[251]->setEnabled(false);
    m_actions[252]->setEnabled(false);
    edit->addSeparator();
    addMenuItem(edit, 253, QStringLiteral("Select &All\tCtrl+/"),
                {QKeySequence(Qt::CTRL | Qt::Key_Slash)});
    addMenuItem(edit, 254, QStringLiteral("&Filter List\tCtrl+L"),
                {QKeySequence(Qt::CTRL | Qt::Key_L)});

    QMenu* users = menuBar()->addMenu(QStringLiteral("&Users"));
    users->menuAction()->setProperty("menuId", 300);
    addMenuItem(users, 303, QStringLiteral("&Find...\tCtrl+F"), {ctrl('F'), ctrlShift('F')});
    users->addSeparator();
    addMenuItem(users, 301, QStringLiteral("&Edit...\tEnter"));
    addMenuItem(users, 304, QStringLiteral("&Apply Template...\tCtrl+T"),
                {ctrl('T'), ctrlShift('T')});
    addMenuItem(users, 305, QStringLiteral("A&ppend Record\tCtrl+A"), {ctrl('A'), ctrlShift('A')});
    users->addSeparator();
    addMenuItem(users, 302, QStringLiteral("Toggle &DEL Flag\tCtrl+D"),
                {ctrl('D'), ctrlShift('D')});
    addMenuItem(users, 306, QStringLiteral("Mark &Inactive Users..."));

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->menuAction()->setProperty("menuId", 400);
    addMenuItem(helpMenu, 402, QStringLiteral("Help &index"));
    addMenuItem(helpMenu, 403, QStringLiteral("&General help"));
    addMenuItem(helpMenu, 404, QStringLiteral("&Using help"));
    helpMenu->addSeparator();
    addMenuItem(helpMenu, 401, QStringLiteral("&Product Information"));

    m_menus = {file, edit, users, helpMenu};
    // F1 on a highlighted menu item shows that item's panel.
    for (QMenu* menu : m_menus)
        menu->installEventFilter(this);

    // While a macro runs every command is locked; F3, the key that otherwise ends the program,
    // then halts the macro.
    m_haltAction = new QAction(QStringLiteral("Halt REXX Macro"), this);
    m_haltAction->setShortcut(QKeySequence(Qt::Key_F3));
    m_haltAction->setEnabled(false);
    addAction(m_haltAction);
    connect(m_haltAction, &QAction::triggered, this, &MainWindow::haltMacro);
}

void MainWindow::buildToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setFixedHeight(kButtonSize);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setContentsMargins(0, 0, 0, 0);
    m_toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_toolBar->layout()->setSpacing(0);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"));
    auto add = [&](int id, QAction* action, const QString& hint) {
        action->setIcon(buttonIcon(id));
        action->setIconVisibleInMenu(false);
        action->setData(id);
        action->setProperty("hint", hint);
        action->setToolTip(hint);
        m_toolBar->addAction(action);
        // Disabled buttons show their hint too: a disabled widget still gets enter and leave.
        // A highlighted menu item is hovered too, but only a button's hint goes to the title.
        connect(action, &QAction::hovered, this, [this, action] {
            if (!anyMenuShown())
                showHint(action->property("hint").toString());
        });
        QWidget* button = m_toolBar->widgetForAction(action);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setFocusPolicy(Qt::NoFocus); // a click leaves the focus on the list
        button->installEventFilter(this);
        m_toolActions[id] = action;
        return action;
    };
    for (const ToolButtonSpec& button : kToolButtons)
        add(button.id, m_actions.at(button.menuItem), QString::fromLatin1(button.hint));
    for (int k = 0; k < 10; ++k) {
        const int id = kFirstMacroButton + k;
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("toolAction%1").arg(id));
        connect(action, &QAction::triggered, this, [this, id] { runMenuCommand(id); });
        add(id, action, QString())->setEnabled(false);
    }
}

bool MainWindow::anyMenuShown() const {
    return std::any_of(m_menus.begin(), m_menus.end(),
                       [](const QMenu* menu) { return menu->isVisible(); });
}

void MainWindow::showHint(const QString& hint) {
    if (m_workerEnded || m_tearingDown)
        return;
    const QString title = hint.isEmpty() ? normalTitle() : hint;
    if (windowTitle() != title)
        setWindowTitle(title);
}

void MainWindow::disableFileCommandsUntilLoaded() {
    // Nothing to save, revert or pack before the user file is loaded; the worker sets the real
    // state when its start-up ends.
    for (int id : {201, 202, 203})
        m_actions[id]->setEnabled(false);
}

QAction* MainWindow::toolAction(int id) const {
    const auto it = m_toolActions.find(id);
    return it == m_toolActions.end() ? nullptr : it->second;
}

QAction* MainWindow::menuAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void MainWindow::postCommand(int code, const QVariant& argument) {
    if (!m_workerReady || m_workerEnded)
        return;
    QCoreApplication::postEvent(m_worker.get(), new CommandEvent(code, argument));
}

void MainWindow::runMenuCommand(int id) {
    switch (id) {
    case 201:
        postCommand(CMD_SAVE);
        break;
    case 202:
        postCommand(CMD_REVERT);
        break;
    case 203:
        postCommand(CMD_PACK);
        break;
    case 204:
        close();
        break;
    case 205:
        postCommand(CMD_SORT);
        break;
    case 206:
        postCommand(CMD_RUN_MACRO, QString());
        break;
    case kLastOutputItem:
        m_macroOutput->showLastOutput();
        break;
    case 301:
        postCommand(CMD_EDIT);
        break;
    case 302:
        postCommand(CMD_TOGGLE_DEL);
        break;
    case 303:
        postCommand(CMD_FIND);
        break;
    case 304:
        postCommand(CMD_TEMPLATE);
        break;
    case 305:
        postCommand(CMD_APPEND);
        break;
    case 207:
        postCommand(CMD_EXPORT_LIST);
        break;
    case 251:
        postCommand(CMD_UNDO);
        break;
    case 252:
        postCommand(CMD_REDO);
        break;
    case 253:
        m_list->selectAllRows();
        break;
    case 254:
        m_list->focusFilter();
        break;
    case 306:
        postCommand(CMD_MARK_INACTIVE);
        break;
    case 401:
        showProductInfo();
        break;
    case 402:
        showHelpIndex();
        break;
    case 403:
        showHelpPanel(help::kMainWindow);
        break;
    case 404:
        showHelpPanel(help::kUsingHelp);
        break;
    default:
        if (id >= kFirstMacroButton && id < kFirstMacroButton + 10) {
            const MacroSlot& slot = m_macros[std::size_t(id - kFirstMacroButton)];
            if (!slot.path.isEmpty())
                postCommand(CMD_RUN_MACRO, slot.path);
        }
        break;
    }
}

EditorState* MainWindow::queryState() const {
    return m_workerReady && !m_workerEnded ? m_state.get() : nullptr;
}

int MainWindow::beeps() const {
    return m_operator->beeps();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() != CommandEvent::eventType())
        return QMainWindow::event(event);
    if (m_tearingDown)
        return true;
    switch (static_cast<CommandEvent*>(event)->code()) {
    case NOTE_WORKER_READY:
        onWorkerReady();
        break;
    case NOTE_WORKER_ENDED:
        onWorkerEnded();
        break;
    case NOTE_HALT_MACRO:
        haltMacro();
        break;
    default:
        break;
    }
    return true;
}

void MainWindow::onWorkerReady() {
    m_workerReady = true;
    m_macros = m_worker->macroSlots();
    for (int k = 0; k < 10; ++k) {
        const MacroSlot& slot = m_macros[std::size_t(k)];
        QAction* action = m_toolActions[kFirstMacroButton + k];
        if (!slot.bitmap.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(slot.bitmap)));
        const QString hint = slot.path.isEmpty() ? QString() : slot.title;
        action->setProperty("hint", hint);
        action->setToolTip(hint);
        action->setEnabled(!slot.path.isEmpty());
    }
    postCommand(CMD_INIT);
}

void MainWindow::onWorkerEnded() {
    m_workerEnded = true;
    m_thread->wait();
    saveWindowState();
    Q_EMIT ended();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Leave && qobject_cast<QToolButton*>(watched))
        showHint(QString());
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        const QAction* active = menu->activeAction();
        const int id = active ? active->property("menuId").toInt()
                              : menu->menuAction()->property("menuId").toInt();
        menu->close();
        showHelpPanel(help::menuItemPanel(id).value_or(help::kMainWindow));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_workerEnded) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_locked)
        return; // no closing while a macro runs
    if (m_workerReady)
        postCommand(CMD_EXIT);
    else
        m_worker->forceQuit(); // nothing loaded yet: end at once, without questions
}

void MainWindow::applyCommandState(bool modified, bool anyDeleted) {
    ++m_stateUpdates;
    for (int k = 0; k < 10; ++k)
        m_toolActions[kFirstMacroButton + k]->setEnabled(
            !m_locked && !m_macros[std::size_t(k)].path.isEmpty());
    if (m_locked)
        return;
    m_actions[201]->setEnabled(modified);
    m_actions[202]->setEnabled(modified);
    m_actions[203]->setEnabled(anyDeleted);
}

void MainWindow::buildStatusBar() {
    for (QLabel** label :
         {&m_shownLabel, &m_selectedLabel, &m_flaggedLabel, &m_noteLabel, &m_changesLabel}) {
        *label = new QLabel(statusBar());
        (*label)->setContentsMargins(6, 0, 6, 0);
    }
    m_shownLabel->setObjectName(QStringLiteral("shownLabel"));
    m_selectedLabel->setObjectName(QStringLiteral("selectedLabel"));
    m_flaggedLabel->setObjectName(QStringLiteral("flaggedLabel"));
    m_changesLabel->setObjectName(QStringLiteral("changesLabel"));
    m_noteLabel->setObjectName(QStringLiteral("noteLabel"));
    statusBar()->addWidget(m_shownLabel);
    statusBar()->addWidget(m_selectedLabel);
    statusBar()->addWidget(m_flaggedLabel);
    // Passing notes have a section of their own: a status bar message would hide the counts.
    statusBar()->addWidget(m_noteLabel, 1);
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    connect(m_noteTimer, &QTimer::timeout, m_noteLabel, &QLabel::clear);
    statusBar()->addPermanentWidget(m_changesLabel);
    showStatus();
}

void MainWindow::showStatus() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const auto number = [&](int n) { return locale.toString(n); };
    const int total = m_list->totalCount();
    const int shown = m_list->shownCount();
    const QString users = total == 1 ? QStringLiteral("user") : QStringLiteral("users");
    m_shownLabel->setText(
        shown == total ? QStringLiteral("%1 %2").arg(number(total), users)
                       : QStringLiteral("%1 of %2 %3").arg(number(shown), number(total), users));
    const int hidden = m_list->hiddenSelectedCount();
    m_selectedLabel->setText(
        hidden == 0 ? QStringLiteral("%1 selected").arg(number(m_list->selectedCount()))
                    : QStringLiteral("%1 selected, %2 hidden by the filter")
                          .arg(number(m_list->selectedCount()), number(hidden)));
    m_flaggedLabel->setText(
        QStringLiteral("%1 flagged for deletion").arg(number(int(m_status.flagged))));
    m_changesLabel->setText(m_status.modified ? QStringLiteral("Unsaved changes") : QString());
}

void MainWindow::applyStatus(const EditorStatus& status) {
    m_status = status;
    showStatus();
    if (!m_locked) {
        m_actions[251]->setEnabled(!status.undoLabel.isEmpty());
        m_actions[252]->setEnabled(!status.redoLabel.isEmpty());
    }
    m_actions[251]->setText(status.undoLabel.isEmpty()
                                ? QStringLiteral("&Undo\tCtrl+Z")
                                : QStringLiteral("&Undo %1\tCtrl+Z").arg(status.undoLabel));
    m_actions[252]->setText(status.redoLabel.isEmpty()
                                ? QStringLiteral("&Redo\tCtrl+Y")
                                : QStringLiteral("&Redo %1\tCtrl+Y").arg(status.redoLabel));
    // The commands after which nothing can be undone say so while there is something to lose.
    for (const int id : {201, 202, 203, 205, 206}) {
        QAction* action = m_actions[id];
        QString text = action->property("plainText").toString();
        if (text.isEmpty()) {
            text = action->text();
            action->setProperty("plainText", text);
        }
        if (status.hasHistory()) {
            const qsizetype tab = text.indexOf(u'\t');
            text.insert(tab < 0 ? text.size() : tab, QStringLiteral(" (clears Undo)"));
        }
        action->setText(text);
    }
    Q_EMIT statusChanged();
}

void MainWindow::showStatusMessage(const QString& text) {
    constexpr int kShownMs = 15000;
    m_noteLabel->setText(text);
    m_noteTimer->start(kShownMs);
}

QString MainWindow::statusNote() const {
    return m_noteLabel->text();
}

void MainWindow::refreshFileMenu() {
    if (m_locked)
        return;
    const EditorState* state = queryState();
    if (!state)
        return;
    const bool modified = state->modified != 0;
    m_actions[201]->setEnabled(modified);
    m_actions[202]->setEnabled(modified);
    m_actions[203]->setEnabled(state->anyDeleted != 0);
}

void MainWindow::setCommandsLocked(bool locked) {
    m_locked = locked;
    for (auto& [id, action] : m_toolActions)
        action->setEnabled(!locked);
    for (QMenu* menu : m_menus)
        menu->menuAction()->setEnabled(!locked);
    for (auto& [id, action] : m_actions)
        action->setEnabled(!locked);
    m_actions[kLastOutputItem]->setEnabled(!locked && m_macroOutput->hasLastOutput());
    m_haltAction->setEnabled(locked);
}

void MainWindow::restoreWindowPos() {
    const Profile profile(m_options.profilePath);
    if (const std::optional<QString> widths = profile.text(QStringLiteral("ColumnWidths")))
        m_list->setColumnWidths(parseColumnWidths(*widths));
    const std::optional<WindowPos> pos =
        WindowPos::fromBytes(profile.bytes(QStringLiteral("WindowPos")).value_or(QByteArray()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    if (const std::optional<QRect> stored = pos ? pos->geometry(desktop.height()) : std::nullopt) {
        bool visible = false;
        for (const QScreen* s : QGuiApplication::screens())
            visible = visible || s->geometry().intersects(*stored);
        if (visible) {
            setGeometry(*stored);
            if (pos->fl & WindowPos::kMaximized)
                showMaximized();
            else
                show();
            return;
        }
    }
    resize(qMin(960, desktop.width()), qMin(640, desktop.height()));
    show();
}

void MainWindow::saveWindowState() {
    const int splitBar = m_list ? m_list->splitBarPosition() : kDefaultSplitBar;
    const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int desktopHeight = screen ? screen->geometry().height() : 768;
    const WindowPos pos = WindowPos::of(g, desktopHeight, isMaximized(), isMinimized());

    Profile profile(m_options.profilePath);
    if (splitBar >= 0 && !profile.setText(QStringLiteral("xVertBar"), QString::number(splitBar)))
        return; // a profile that cannot be written stores nothing
    profile.setBytes(QStringLiteral("WindowPos"), pos.toBytes());
    if (m_list)
        profile.setText(QStringLiteral("ColumnWidths"), formatColumnWidths(m_list->columnWidths()));
}

void MainWindow::haltMacro() {
    if (m_operations.haltMacro)
        m_operations.haltMacro();
}

void MainWindow::showProductInfo() {
    ProductInfoDialog dialog(this);
    dialog.exec();
}

} // namespace zarn
