#include "app/SorvaneDlg.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <chrono>
#include <system_error>
#include <thread>

#include "app/AboutDlg.h"
#include "app/AddUserDlg.h"
#include "app/AppIcon.h"
#include "app/AppTexts.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "app/GbkText.h"
#include "app/RepaintThrottle.h"
#include "app/ReportList.h"
#include "app/Skin.h"
#include "app/UiHooks.h"
#include "app/UiThread.h"
#include "common/Config.h"
#include "download/ProgressDlg.h"
#include "net/PageFetcher.h"
#include "profile/ProfileStore.h"

namespace sorvane {

namespace {

QPushButton* MakeButton(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(utf8), parent);
    button->setGeometry(rect);
    // Enter closes the window instead of clicking whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* MakeFrame(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* frame = new QGroupBox(QString::fromUtf8(utf8), parent);
    frame->setGeometry(rect);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

QLabel* MakeLabel(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setGeometry(rect);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CSorvaneDlg::CSorvaneDlg(CSorvaneApp& app, std::string programDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_app(app),
      m_programDir(std::move(programDir)) {
    m_downloadOptions.programDir = m_programDir;
    m_checkOptions.programDir = m_programDir;

    setObjectName(QStringLiteral("SorvaneDlg"));
    setWindowTitle(QString::fromUtf8("Sorvane 宝贝屏蔽检测 1.1 版 （更新日期：2010-08-16）"));
    setWindowIcon(AppIcon());
    setFont(DialogFont(9));
    BuildControls();
    new RepaintThrottle(this);

    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &CSorvaneDlg::OnAbout);

    FillShopkeeperList();
    m_pProgressDlg = new ProgressDlg(m_app, m_programDir, this);
    m_pCheckShield->setChecked(true);
    m_pCheckDuplicate->setChecked(true);

    // PostForm's boxes come from a worker thread; they are shown here, on the UI thread.
    PageFetcher::SetMessageCallback([this](const std::string& text) { ShowMessage(text); });

    AttachSkin(SkinPath(m_programDir));
}

CSorvaneDlg::~CSorvaneDlg() {
    PageFetcher::SetMessageCallback(nullptr);
    // The program ends without destroying this window (InitInstance); here, in tests, any
    // worker still holding it is asked to stop and served until it has left.
    m_app.m_bDownloading = false;
    m_app.m_bChecking = false;
    while (m_nRunningWorkers.load() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CSorvaneDlg::BuildControls() {
    const DialogUnits du(font());
    setFixedSize(du.Size(464, 262));

    // Created in tab order; frames go to the back so they never cover a control.
    QGroupBox* leftFrame = MakeFrame("", du.Rect(8, 3, 137, 219), this);
    MakeLabel("请选择您要检测的用户名：", du.Rect(15, 14, 97, 8), this);

    m_pShopkeeperList = new ReportList(this);
    m_pShopkeeperList->setGeometry(du.Rect(13, 26, 122, 66));
    m_pShopkeeperList->AddColumn(QString::fromUtf8("掌柜旺旺名"), 200);
    connect(m_pShopkeeperList, &ReportList::Clicked, this, &CSorvaneDlg::OnClickShopkeeperList);

    m_pAddUser = MakeButton("添加用户", du.Rect(11, 112, 38, 17), this);
    m_pRemoveUser = MakeButton("移除用户", du.Rect(50, 112, 38, 17), this);
    m_pDownload = MakeButton("下载宝贝", du.Rect(89, 112, 44, 17), this);
    connect(m_pAddUser, &QPushButton::clicked, this, &CSorvaneDlg::OnAddUser);
    connect(m_pRemoveUser, &QPushButton::clicked, this, &CSorvaneDlg::OnRemoveUser);
    connect(m_pDownload, &QPushButton::clicked, this, &CSorvaneDlg::OnDownload);

    MakeLabel("当前选择：", du.Rect(15, 99, 41, 8), this);
    m_pShopkeeperName = new QLineEdit(this);
    m_pShopkeeperName->setGeometry(du.Rect(59, 98, 75, 12));
    m_pShopkeeperName->setReadOnly(true);

    m_pCheckShield = new QCheckBox(QString::fromUtf8("检测是否被屏蔽"), this);
    m_pCheckShield->setGeometry(du.Rect(23, 137, 72, 10));
    m_pCheckShield->setEnabled(false);
    m_pCheckDuplicate = new QCheckBox(QString::fromUtf8("检测宝贝是否重名"), this);
    m_pCheckDuplicate->setGeometry(du.Rect(23, 155, 80, 10));
    m_pCheckDuplicate->setEnabled(false);

    m_pStartCheck = MakeButton("开始检测", du.Rect(17, 192, 50, 21), this);
    m_pStopCheck = MakeButton("停止检测", du.Rect(77, 192, 50, 21), this);
    connect(m_pStartCheck, &QPushButton::clicked, this, &CSorvaneDlg::OnStartCheck);
    connect(m_pStopCheck, &QPushButton::clicked, this, &CSorvaneDlg::OnStopCheck);

    QGroupBox* itemFrame = MakeFrame("宝贝列表", du.Rect(155, 8, 303, 214), this);
    m_pItemList = new ReportList(this);
    m_pItemList->setGeometry(du.Rect(161, 19, 292, 196));
    m_pItemList->SetCheckBoxes(true);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝名"), 300);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝状态"), 130);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝ID"), 0);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝连接"), 0);
    m_pItemList->AddColumn(QString::fromUtf8("浏览量连接"), 0);
    connect(m_pItemList, &ReportList::DoubleClicked, this, &CSorvaneDlg::OnDblClickItemList);

    QGroupBox* statusFrame = MakeFrame("状态", du.Rect(7, 224, 450, 33), this);
    QGroupBox* checkFrame = MakeFrame("", du.Rect(8, 130, 137, 48), this);

    m_pShopkeeperPass = new QLineEdit(this);
    m_pShopkeeperPass->setGeometry(du.Rect(67, 98, 75, 12));
    m_pShopkeeperPass->setReadOnly(true);
    m_pShopkeeperPass->hide();

    m_pLatestVersion = MakeButton("点击获得最新版", du.Rect(379, 236, 70, 14), this);
    connect(m_pLatestVersion, &QPushButton::clicked, this, &CSorvaneDlg::OnGetLatestVersion);

    m_pStatusLine = new QLabel(this);
    m_pStatusLine->setGeometry(du.Rect(16, 239, 353, 12));
    // Fixed, so a new text asks the window for no relayout: a check sets it once a row.
    m_pStatusLine->setFixedSize(m_pStatusLine->size());
    m_pStatusLine->setTextFormat(Qt::PlainText);
    SetStatusText(HelpText());

    for (QGroupBox* frame : {leftFrame, itemFrame, statusFrame, checkFrame}) frame->lower();
}

QWidget* CSorvaneDlg::Control(int controlId) const {
    switch (controlId) {
        case kShopkeeperList:
            return m_pShopkeeperList;
        case kAddUserButton:
            return m_pAddUser;
        case kRemoveUserButton:
            return m_pRemoveUser;
        case kDownloadButton:
            return m_pDownload;
        case 1005:
            return m_pCheckShield;
        case 1007:
            return m_pCheckDuplicate;
        case kStartCheckButton:
            return m_pStartCheck;
        case kStopCheckButton:
            return m_pStopCheck;
        case kItemList:
            return m_pItemList;
        case kShopkeeperNameEdit:
            return m_pShopkeeperName;
        case kShopkeeperPassEdit:
            return m_pShopkeeperPass;
        case 1016:
            return m_pLatestVersion;
        case kStatusLine:
            return m_pStatusLine;
        default:
            return nullptr;
    }
}

// --- MainWindowApi -------------------------------------------------------------------------

std::string CSorvaneDlg::GetDlgItemText(int controlId) {
    std::string text;
    RunOnUiThread(this, [&] {
        switch (controlId) {
            case kShopkeeperNameEdit:
                text = m_strShopkeeperName;
                break;
            case kShopkeeperPassEdit:
                text = m_strShopkeeperPass;
                break;
            case kStatusLine:
                text = m_strStatus;
                break;
            default: {
                const QWidget* control = Control(controlId);
                if (const auto* button = qobject_cast<const QAbstractButton*>(control))
                    text = QStringToGbk(button->text());
                break;
            }
        }
    });
    return text;
}

void CSorvaneDlg::EnableControl(int controlId, bool enable) {
    RunOnUiThread(this, [&] {
        if (QWidget* control = Control(controlId)) control->setEnabled(enable);
    });
}

void CSorvaneDlg::EnableAccountControls(bool enable) {
    RunOnUiThread(this, [&] {
        for (int id : {kShopkeeperList, kStartCheckButton, kAddUserButton, kRemoveUserButton,
                       kDownloadButton})
            Control(id)->setEnabled(enable);
    });
}

void CSorvaneDlg::SetStatusText(const std::string& text) {
    RunOnUiThread(this, [&] {
        m_strStatus = text;
        m_pStatusLine->setText(GbkToQString(text));
    });
}

void CSorvaneDlg::AppendItemRow(const std::string& name, const std::string& link,
                                const std::string& id) {
    RunOnUiThread(this, [&] {
        const int row = m_pItemList->rowCount();
        m_pItemList->insertRow(row);
        m_pItemList->SetCellText(row, kColName, name);
        m_pItemList->SetCellText(row, kColLink, link);
        m_pItemList->SetCellText(row, kColId, id);
    });
}

int CSorvaneDlg::ItemRowCount() {
    int rows = 0;
    RunOnUiThread(this, [&] { rows = m_pItemList->rowCount(); });
    return rows;
}

std::string CSorvaneDlg::ItemText(int row, int column) {
    std::string text;
    RunOnUiThread(this, [&] { text = m_pItemList->CellText(row, column); });
    return text;
}

void CSorvaneDlg::SetItemText(int row, int column, const std::string& text) {
    RunOnUiThread(this, [&] { m_pItemList->SetCellText(row, column, text); });
}

void CSorvaneDlg::EnsureItemVisible(int row) {
    RunOnUiThread(this, [&] { m_pItemList->EnsureRowVisible(row); });
}

void CSorvaneDlg::ClearStatusColumn() {
    static const std::string empty;
    RunOnUiThread(this, [&] {
        for (int row = 0; row < m_pItemList->rowCount(); ++row)
            m_pItemList->SetCellText(row, kColStatus, empty);
    });
}

bool CSorvaneDlg::HasDuplicateName(const std::string& name) {
    bool duplicate = false;
    RunOnUiThread(this, [&] { duplicate = m_pItemList->HasDuplicateName(name); });
    return duplicate;
}

MainWindowApi::CheckRowStart CSorvaneDlg::NextCheckRow(const RowVerdict& done,
                                                       const std::function<int()>& takeRow,
                                                       const std::atomic<bool>& checking,
                                                       const std::string& statusPrefix,
                                                       const std::string& rowStatus) {
    // One trip for the whole step: on the UI thread each single call inside runs directly.
    CheckRowStart start;
    RunOnUiThread(this, [&] {
        start = MainWindowApi::NextCheckRow(done, takeRow, checking, statusPrefix, rowStatus);
    });
    return start;
}

void CSorvaneDlg::SetProgressText(const std::string& text) {
    RunOnUiThread(this, [&] { m_pProgressDlg->SetProgressText(text); });
}

void CSorvaneDlg::HideProgress() {
    RunOnUiThread(this, [&] { m_pProgressDlg->HideProgress(); });
}

void CSorvaneDlg::ShowMessage(const std::string& text) {
    RunOnUiThread(this, [&] {
        // A box of the download belongs above the progress window, which stays on top.
        QWidget* parent = m_pProgressDlg->isVisible() ? static_cast<QWidget*>(m_pProgressDlg)
                                                      : static_cast<QWidget*>(this);
        UiHooks::ShowMessage(parent, text);
    });
}

// --- Account actions and buttons -----------------------------------------------------------

void CSorvaneDlg::FillShopkeeperList() {
    const std::vector<std::string> names = ProfileStore(m_programDir).ListShopkeepers();
    const int count = static_cast<int>(names.size());
    m_pShopkeeperList->setRowCount(0);
    m_pShopkeeperList->setRowCount(count);
    // Each name goes in on top, so the last in the file ends up first.
    for (int i = 0; i < count; ++i) m_pShopkeeperList->SetCellText(count - 1 - i, 0, names[i]);
}

void CSorvaneDlg::SetEditText(QLineEdit* edit, std::string& keep, const std::string& gbk) {
    keep = gbk;
    edit->setText(GbkToQString(gbk));
    edit->setCursorPosition(0);
}

void CSorvaneDlg::OnAddUser() {
    CAddUserDlg dlg(m_programDir, this);
    dlg.exec();
    FillShopkeeperList();
}

void CSorvaneDlg::OnClickShopkeeperList() {
    const int row = m_pShopkeeperList->FirstSelectedRow();
    const std::string name = m_pShopkeeperList->CellText(row, 0);
    if (name.empty()) return;
    m_pItemList->setRowCount(0);
    std::string password;
    std::vector<ItemRecord> items;
    if (!ProfileStore(m_programDir).LoadShopkeeper(name, password, items)) return;
    SetEditText(m_pShopkeeperName, m_strShopkeeperName, name);
    SetEditText(m_pShopkeeperPass, m_strShopkeeperPass, password);
    // Each item goes in on top, so the last stored ends up first.
    const int count = static_cast<int>(items.size());
    m_pItemList->setUpdatesEnabled(false);
    m_pItemList->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const int row = count - 1 - i;
        m_pItemList->SetCellText(row, kColName, items[i].name);
        m_pItemList->SetCellText(row, kColId, items[i].id);
        m_pItemList->SetCellText(row, kColLink, items[i].link);
    }
    m_pItemList->setUpdatesEnabled(true);
}

void CSorvaneDlg::OnRemoveUser() {
    const int row = m_pShopkeeperList->FirstSelectedRow();
    const std::string name = m_pShopkeeperList->CellText(row, 0);
    StoreResult outcome = StoreResult::Ok;
    const int removed = ProfileStore(m_programDir).RemoveShopkeeper(name, &outcome);
    if (outcome == StoreResult::SaveFailed) {
        ShowMessage(SaveFailedText());
        return;
    }
    if (removed <= 0) return;
    // The selection edits keep the removed account: a Download still runs with it.
    FillShopkeeperList();
    m_pItemList->setRowCount(0);
}

void CSorvaneDlg::OnDblClickItemList() {
    const int row = m_pItemList->FirstSelectedRow();
    const std::string link = m_pItemList->CellText(row, kColLink);
    if (link.empty()) return;
    UiHooks::OpenLink(link);
}

void CSorvaneDlg::OnDownload() {
    // A second click that slips in before the worker has disabled the button must not
    // start a second download over the same profile.
    if (m_bDownloadWorkerAlive.load()) return;
    m_pItemList->setRowCount(0);
    m_app.m_bDownloading = true;
    if (m_strShopkeeperName.empty()) {
        ShowMessage(NoShopkeeperText());
        return;
    }
    m_pProgressDlg->ShowProgress();
    m_bDownloadWorkerAlive = true;
    const DownloadOptions options = m_downloadOptions;
    const bool started = LaunchWorker([this, options] {
        DownloadWorker(*this, m_app, options);
        m_bDownloadWorkerAlive = false;
    });
    if (!started) m_bDownloadWorkerAlive = false;
}

void CSorvaneDlg::OnStartCheck() {
    StartCheckRun(*this, m_app, m_checkOptions,
                  [this](std::function<void()> worker) { return LaunchWorker(std::move(worker)); });
}

void CSorvaneDlg::OnStopCheck() { StopCheckRun(m_app); }

void CSorvaneDlg::OnGetLatestVersion() { UiHooks::OpenLink(config::kMakerUrl); }

void CSorvaneDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

bool CSorvaneDlg::LaunchWorker(std::function<void()> body) {
    ++m_nRunningWorkers;
    try {
        std::thread([this, body = std::move(body)] {
            body();
            // Last touch of this window by the thread.
            --m_nRunningWorkers;
        }).detach();
    } catch (const std::system_error&) {
        // A thread that could not be created is not reported; the controls stay as they are.
        --m_nRunningWorkers;
        return false;
    }
    return true;
}

void CSorvaneDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSorvaneDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* about = menu.addAction(QString::fromUtf8("关于 Sorvane(&A)..."));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &CSorvaneDlg::OnAbout);
    menu.exec(event->globalPos());
}

}  // namespace sorvane
