// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "ui/form1.h"

#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "log/log_text.h"
#include "log/tab_stop.h"
#include "ui/busy_cursor.h"
#include "ui/message_pump.h"

namespace basics {
namespace {

// Clicks, list choices and timer ticks run handlers that typically call one library function, log
// the reply and switch controls to match. The handlers build on each other: restarting enables the
// device search, a found device enables channel initialisation, and that opens the file list,
// whose selection can then be opened. The flag fileOpen_ gates programming, verifying and fuse
// reading. A successful programming or verifying call sets polling_ and starts the status timer.
// Errors thrown by a handler end in an error box, and user actions also drop the input held while
// they ran.
constexpr std::int32_t kChannel = 0;

// Raised by a handler; its text reaches the standard error message.
class HandlerError : public std::runtime_error {
  public:
    // The text travels as UTF-8 inside the exception; Guarded turns it back with fromStdString, so
    // no character is lost.
    explicit HandlerError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Runs `body` on every exit of the scope, also when an error leaves it.
template <typename Body>
class Finally {
  public:
    explicit Finally(Body body) : body_(std::move(body)) {}
    // Locals are destroyed in reverse order, so the body may use those declared before this object
    // but not those declared after it.
    ~Finally() { body_(); }
    // A copy would run the body a second time.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

  private:
    Body body_;
};

}  // namespace

std::uint32_t SystemTickCount() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so differences between two
    // counts stay meaningful.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, which wrap after about 49.7 days. An unsigned difference survives the
    // wrap: 5 - 4294967290 gives 11.
    return static_cast<std::uint32_t>(ms);
}

// Members are initialised in the order the class declares them. That order matters: lib_ refers
// into services_, and c_ is built from flavour_.look. The parameters have been moved from by then,
// so the body reads flavour_ and not flavour.
Form1::Form1(BuildFlavour flavour, Form1Services services, QWidget* parent)
    : QWidget(parent),
      flavour_(std::move(flavour)),
      services_(std::move(services)),
      lib_(services_.library),
      c_(BuildForm1Controls(this, flavour_.look)) {
    setObjectName("Form1");
    setWindowTitle(flavour_.look.title);
    QFont font;
    font.setFamilies({flavour_.look.fontFamily, "DejaVu Sans", "Sans Serif"});
    // A size in pixels suits the controls, whose places are fixed in pixels too.
    font.setPixelSize(11);
    setFont(font);
    // The fuse lines' tabs line their values up only at a tab stop that fits the font.
    const QStringList fuseLabels(flavour_.fuseLabels.begin(), flavour_.fuseLabels.end());
    // Comes after setFont, so that a font the log inherits from the form is the one measured.
    // Without a fitting tab stop the default distance stays.
    if (const auto tabStop = AligningTabStop(QFontMetricsF(c_.Memo->font()), fuseLabels))
        c_.Memo->setTabStopDistance(*tabStop);
    resize(flavour_.look.clientSize);
    ConnectControls();
}

QString Form1::StatusPanelText() const {
    return c_.statusPanel->text();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Running FormShow for them would disable the controls in the middle of a session.
void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing calls nothing that blocks: no input to drop.
    if (!event->spontaneous())
        Guarded(&Form1::FormShow);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceForm1Controls(c_, event->size());
}

// Keeps a handler's exception from passing through Qt's event loop. What the handler changed
// before the throw stays changed.
void Form1::Guarded(void (Form1::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        services_.dialogs->ShowError(this, QString::fromStdString(error.what()));
    }
}

void Form1::Run(void (Form1::*handler)()) {
    // Guarded also returns normally after a reported error, so the held input is dropped in that
    // case too.
    Guarded(handler);
    // Clicks made while the handler's calls blocked the window are not the user's answer to
    // what the window shows now. A tick due meanwhile waits for the next one. The status poll
    // itself holds the window no longer than a click takes, and dropping there would lose the
    // release of a click whose press came before the tick.
    const QSignalBlocker noTickWhileDraining(c_.TimerProgStatus);
    heldInput_.DropHeldInput();
}

void Form1::ConnectControls() {
    // The handler pointer is captured by value because the connection outlives this call.
    const auto onClick = [this](QAbstractButton* button, void (Form1::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { Run(handler); });
    };
    onClick(c_.btnAbortAll, &Form1::btnAbortAllClick);
    onClick(c_.btnGetProgIDs, &Form1::btnGetProgIDsClick);
    onClick(c_.btnInitChannel, &Form1::btnInitChannelClick);
    onClick(c_.btnGetFiles, &Form1::btnGetFilesClick);
    onClick(c_.btnOpenAFile, &Form1::btnOpenAFileClick);
    onClick(c_.btnDeleteFile, &Form1::btnDeleteFileClick);
    onClick(c_.btnEraseDevice, &Form1::btnEraseDeviceClick);
    onClick(c_.btnTargetVoltage, &Form1::btnTargetVoltageClick);
    onClick(c_.btnProgDevice, &Form1::btnProgDeviceClick);
    onClick(c_.btnVerifyAll, &Form1::btnVerifyAllClick);
    onClick(c_.btngetFuses, &Form1::btngetFusesClick);
    onClick(c_.btnDownloadFile, &Form1::btnDownloadFileClick);
    onClick(c_.btnGetProjParams, &Form1::btnGetProjParamsClick);
    // A choice the user makes in the list; choosing an entry from the program fires nothing.
    connect(c_.comboBoxFiles, &QComboBox::activated, this, [this] {
        Run(&Form1::comboBoxFilesChange);
        if (!flavour_.listShowsSelection)
            Run(&Form1::comboBoxFilesSelect);
    });
    connect(c_.Memo, &LogMemo::doubleClicked, this, [this] { Run(&Form1::MemoDblClick); });
    connect(c_.TimerProgStatus, &QTimer::timeout, this,
            [this] { Guarded(&Form1::TimerProgStatusTimer); });
}

void Form1::SetStatus(const QString& text) {
    c_.statusPanel->setText(text);
}

void Form1::LogResult(const QString& prefix, const Reply& reply, const QString& suffix) {
    Log(ResultLine(flavour_, prefix, reply, suffix));
}

// Visits direct children only. GroupBox2 to GroupBox4 are children of GroupBox1, so a walk over
// all controls of GroupBox1 disables these boxes with everything inside, while a walk over buttons
// passes them by.
void Form1::DisableByWalk(QWidget* box, ControlWalk walk, const QWidget* keepList) {
    for (QObject* child : box->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // The restart button is exempt in every walk; it is the way back from any state.
        if (control == nullptr || control == c_.btnAbortAll || control == keepList)
            continue;
        if (walk == ControlWalk::Buttons && qobject_cast<QPushButton*>(control) == nullptr)
            continue;
        // This marks the child itself as disabled. Enabling its box later does not bring it back;
        // the child needs its own setEnabled(true).
        control->setEnabled(false);
    }
}

// Both branches walk GroupBox1, which disables the device search as well. The session therefore
// starts with the restart button, whose handler enables the search.
void Form1::FormShow() {
    if (flavour_.showWalksAllBoxes) {
        for (QWidget* box : {c_.GroupBox1, c_.GroupBox2, c_.GroupBox3, c_.GroupBox4})
            DisableByWalk(box, flavour_.showWalk, nullptr);
    } else {
        DisableByWalk(c_.GroupBox1, flavour_.showWalk, nullptr);
        DisableByWalk(c_.GroupBox2, flavour_.showWalk, nullptr);
    }
    // A walk over buttons skips the list, so it is disabled by name.
    c_.comboBoxFiles->setEnabled(false);
    if (flavour_.showEmptiesList)
        c_.comboBoxFiles->clear();
}

void Form1::btnAbortAllClick() {
    BusyCursor busy;
    // Ends the watch state together with the timer below; left set, it would make the download
    // handler refuse with a running cycle.
    polling_ = false;

    c_.Memo->clear();
    c_.comboBoxFiles->clear();
    // A walk over all controls would disable the list too, so in that flavour it is passed as the
    // control to keep and its own enabled state survives the restart.
    const bool walkKeepsList = flavour_.restartWalk == ControlWalk::AllControls;
    if (!walkKeepsList)
        c_.comboBoxFiles->setEnabled(false);
    fileOpen_ = false;
    SetStatus({});
    c_.TimerProgStatus->stop();

    const QWidget* keepList = walkKeepsList ? c_.comboBoxFiles : nullptr;
    for (QWidget* box : {c_.GroupBox1, c_.GroupBox2, c_.GroupBox3})
        DisableByWalk(box, flavour_.restartWalk, keepList);
    // Makes everything in the box unusable, a kept list included, until a successful InitChannel
    // enables the box again.
    c_.GroupBox2->setEnabled(false);
    c_.btnOpenAFile->setText(kOpenCaption);

    Log("AbortAll():");
    // Pending messages are handled now because the library call holds the window's thread.
    PumpWindowMessages();
    lib_.AbortAll();

    // Comes last, so the device search opens only once AbortAll has returned.
    c_.btnGetProgIDs->setEnabled(true);
}

void Form1::btnGetProgIDsClick() {
    SetStatus({});
    deviceCount_ = 0;
    // The call needs a place for its count, but the number of devices is taken from the lines of
    // text instead.
    std::int32_t unusedCount = 0;
    TextBuffer buffer;
    lib_.GetProgIDs(&unusedCount, buffer.data());
    // Trimming first keeps a line break at the end from counting as a further device: two names,
    // each followed by a line break, give a count of 2.
    const QStringList lines = SplitLines(TrimBlanksAndControls(buffer.Text()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        Log("GetProgIDs: Device: " + QString::number(i) + flavour_.prefixes.deviceSeparator +
            lines[i]);
    const auto count = static_cast<std::int32_t>(lines.size());
    SetStatus(" Devices found " + QString::number(count));
    Log("GetProgIDs: Devices found " + QString::number(count));
    if (count > 0) {
        deviceCount_ = count;
        c_.btnInitChannel->setEnabled(true);
    }
}

// The lambda only adds the channel; CallLibrary supplies the result and text places and returns
// both as the Reply. The handlers below use the same pattern.
void Form1::btnInitChannelClick() {
    SetStatus({});
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.InitChannel(kChannel, r, t); });
    LogResult(flavour_.prefixes.initChannel, reply);
    // Any other result leaves the controls as they are.
    if (reply.result != progFound)
        return;
    // Opening and deleting a file are not in this list; they wait until btnGetFilesClick has found
    // a file.
    const std::initializer_list<QWidget*> usable = {c_.GroupBox2,        c_.GroupBox3,
                                                    c_.GroupBox4,        c_.btnGetFiles,
                                                    c_.btnTargetVoltage, c_.btnDownloadFile};
    for (QWidget* control : usable)
        control->setEnabled(true);
    // Enabling GroupBox4 alone does not revive children that a walk disabled one by one.
    if (flavour_.initEnablesPatchControls) {
        for (QObject* child : c_.GroupBox4->children())
            if (auto* control = qobject_cast<QWidget*>(child))
                control->setEnabled(true);
    }
}

void Form1::btnGetFilesClick() {
    SetStatus({});
    // Otherwise an earlier name stays selected when the call fails or finds no files.
    if (flavour_.getFilesClearsSelection)
        selectedFileName_.clear();
    c_.comboBoxFiles->clear();
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.GetFileNames(kChannel, r, t); });
    Log(flavour_.prefixes.getFileNames + ResultCode(flavour_, reply.result));
    if (reply.result != resOk)
        return;
    const QStringList lines = SplitLines(reply.text);
    int found = 0;
    // The logged place is the line's index in the reply and counts empty lines: "a", "", "b" are
    // logged as places 0 and 2, with found at 2.
    for (qsizetype place = 0; place < lines.size(); ++place) {
        if (lines[place].isEmpty())
            continue;
        c_.comboBoxFiles->addItem(lines[place]);
        ++found;
        Log("GetFileNames Channel: 0, Place: " + QString::number(place) + " -> " + lines[place]);
    }
    // Without the flag the list is enabled even when it is empty.
    if (!flavour_.listEnabledOnlyWithFiles || found > 0)
        c_.comboBoxFiles->setEnabled(true);
    if (found == 0)
        return;
    SetStatus("Files found: " + QString::number(found));
    c_.comboBoxFiles->setCurrentIndex(0);
    c_.btnOpenAFile->setEnabled(true);
    c_.btnDeleteFile->setEnabled(true);
    c_.btnGetProjParams->setEnabled(true);
    // Setting the index from the program does not emit activated, so the name has to be copied
    // here.
    selectedFileName_ = c_.comboBoxFiles->currentText();
}

// Later handlers work with this copy of the name, not with the list, so clearing the list does not
// by itself clear the selection.
void Form1::comboBoxFilesChange() {
    selectedFileName_ = c_.comboBoxFiles->currentText();
    if (flavour_.listShowsSelection)
        SetStatus(" Fileselected: " + selectedFileName_);
}

void Form1::comboBoxFilesSelect() {
    selectedFileName_ = c_.comboBoxFiles->currentText();
}

void Form1::btnOpenAFileClick() {
    if (flavour_.openClearsStatus)
        SetStatus({});
    if (selectedFileName_.isEmpty()) {
        Log("OpenAFile Channel: 0 , ERROR : not File seleted !!");
        return;
    }
    // One button both opens and closes: while a file is open, a click on it goes to CloseStep.
    if (fileOpen_) {
        CloseStep();
        return;
    }
    // The library gets a pointer into this array, so it must be a local that lives through the
    // call. Characters outside Latin-1 cannot be carried over.
    const QByteArray name = SelectedName8Bit();
    const Reply reply = CallLibrary(
        [&](std::int32_t* r, char* t) { lib_.OpenAfile(kChannel, name.constData(), r, t); });
    SetStatus(" FileOpen: " + selectedFileName_);
    LogResult(flavour_.prefixes.openAfile.With(selectedFileName_), reply);
    if (reply.result != resOk)
        return;
    for (QWidget* button : {c_.btnEraseDevice, c_.btnProgDevice, c_.btnVerifyAll, c_.btngetFuses})
        button->setEnabled(true);
    fileOpen_ = true;
    c_.btnOpenAFile->setText("CloseAfile");
    // With the list and its refresh locked, the selected name keeps matching the open file.
    c_.btnGetFiles->setEnabled(false);
    c_.comboBoxFiles->setEnabled(false);
    if (flavour_.openLocksDownload)
        c_.btnDownloadFile->setEnabled(false);
    // The list shows the file that the next calls work on.
    if (flavour_.openShowsOpenedEntry) {
        // findText gives -1 when the name is not in the list; the shown entry then stays.
        const int opened = c_.comboBoxFiles->findText(selectedFileName_, Qt::MatchExactly);
        if (opened >= 0)
            c_.comboBoxFiles->setCurrentIndex(opened);
    }
}

// Returns the window to its state without an open file. The library's result is logged but does
// not decide this. The delete and project parameter handlers use this step too.
void Form1::CloseStep() {
    SetStatus({});
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.CloseAfile(kChannel, r, t); });
    LogResult(flavour_.prefixes.closeAfile, reply);
    c_.GroupBox2->setEnabled(true);
    c_.btnGetFiles->setEnabled(true);
    c_.btnTargetVoltage->setEnabled(true);
    c_.btnOpenAFile->setText(kOpenCaption);
    for (QWidget* button : {c_.btnEraseDevice, c_.btnVerifyAll, c_.btngetFuses, c_.btnProgDevice})
        button->setEnabled(false);
    c_.comboBoxFiles->setEnabled(true);
    if (flavour_.openLocksDownload)
        c_.btnDownloadFile->setEnabled(true);
    fileOpen_ = false;
    SetStatus(" FileOpen: none");
}

void Form1::btnDeleteFileClick() {
    SetStatus({});
    if (selectedFileName_.isEmpty()) {
        Log("DeleteAfile Channel: 0 , ERROR : not File seleted !!");
        return;
    }
    // With a file open, the click only closes it; deleting takes another click.
    if (fileOpen_) {
        CloseStep();
        return;
    }
    if (!services_.dialogs->AskYesNo(this, flavour_.deleteQuestionTitle,
                                     "Delete file " + selectedFileName_))
        return;
    const QByteArray name = SelectedName8Bit();
    const Reply reply = CallLibrary(
        [&](std::int32_t* r, char* t) { lib_.DeleteAfile(kChannel, name.constData(), r, t); });
    SetStatus(" FileOpen: " + selectedFileName_);
    LogResult(flavour_.prefixes.deleteAfile.With(selectedFileName_), reply);
    // Reads the list anew, which also moves the selection to the first remaining file.
    if (reply.result == resOk)
        btnGetFilesClick();
}

void Form1::btnEraseDeviceClick() {
    SetStatus({});
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.EraseDevice(kChannel, r, t); });
    LogResult(flavour_.prefixes.eraseDevice, reply);
}

void Form1::btnTargetVoltageClick() {
    SetStatus({});
    // Receives the number the call requires; the log line is built from the reply.
    std::int32_t voltage = 0;
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.GetTargVolt(kChannel, &voltage, r, t); });
    LogResult(flavour_.prefixes.getTargVolt, reply, " Volt");
}

std::int32_t Form1::PatchAddress() const {
    const QString text = c_.edDownOverAddr->text();
    bool ok = false;
    // Decimal only: "2000" gives 2000, while "0x7D0" or a number beyond 32 bits clears ok.
    const std::int32_t address = text.toInt(&ok, 10);
    // toInt accepts surrounding blanks, so comparing with the trimmed text is what rejects "
    // 2000". The error ends the calling handler and reaches the user through Guarded.
    if (!ok || text.trimmed() != text)
        throw HandlerError("'" + text + "' is not a valid integer value");
    return address;
}

void Form1::btnProgDeviceClick() {
    SetStatus({});
    // Stays empty until read. In the flavour that reads first, a bad address ends the handler even
    // when no file is open or no patch is wanted.
    std::optional<std::int32_t> address;
    if (flavour_.readAddressFirst)
        address = PatchAddress();
    if (!fileOpen_) {
        Log("ProgDevice Channel: 0 , ERROR : no File open !!");
        return;
    }
    if (c_.cbDownOverFlash->isChecked()) {
        if (!address)
            address = PatchAddress();
        // One byte per character: "12345678" becomes eight bytes, 0x31 to 0x38, and the call gets
        // size 8.
        const QByteArray patchData = c_.edSerial->text().toLatin1();
        const Reply patch = CallLibrary([&](std::int32_t* r, char* t) {
            lib_.DownOverBlockF(kChannel,
                                reinterpret_cast<const std::uint8_t*>(patchData.constData()),
                                *address, static_cast<std::int32_t>(patchData.size()), r, t);
        });
        LogResult(flavour_.prefixes.downOverBlockF, patch);
        // A chip programmed without its patch carries the wrong serial number.
        if (patch.result != resOk) {
            Log("ProgDevice Channel: 0 , ERROR : patch failed, not programmed !!");
            return;
        }
    }
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.ProgDevice(kChannel, r, t); });
    LogResult(flavour_.prefixes.progDevice, reply);
    if (reply.result != resOk)
        return;
    if (flavour_.statusShowsProgFile)
        SetStatus("ProgDevice " + selectedFileName_);
    // Reached only after a good result, so a refused start leaves no timer running.
    StartWatchingCycle();
}

void Form1::btnVerifyAllClick() {
    SetStatus({});
    if (!fileOpen_) {
        Log("VerifyDevice Channel: 0 , ERROR : no File open !!");
        return;
    }
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.VerifyDevice(kChannel, r, t); });
    LogResult(flavour_.prefixes.verifyDevice, reply, flavour_.prefixes.verifyDeviceSuffix);
    if (reply.result == resOk)
        StartWatchingCycle();
}

void Form1::StartWatchingCycle() {
    // The start is recorded before the timer runs, so every tick of this watch finds it set.
    cycleStart_ = services_.tickCount();
    polling_ = true;
    c_.TimerProgStatus->start();
}

void Form1::btngetFusesClick() {
    SetStatus({});
    if (!fileOpen_) {
        Log(flavour_.fusesWithoutFile);
        return;
    }
    // The optional makes the cursor depend on the flavour and still restores it on every exit.
    std::optional<BusyCursor> busy;
    if (flavour_.fusesShowBusyCursor)
        busy.emplace();
    // The order must match flavour_.fuseLabels, since one index picks the selector, the value and
    // the label.
    static constexpr char selectors[11] = {'L', 'F', 'H', 'E', 'I', 'J', 'K', '0', '1', '2', '3'};
    // An entry the library does not write is logged as zero.
    std::array<std::int32_t, 11> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Reply reply = CallLibrary([&](std::int32_t* r, char* t) {
            lib_.GetFuses(kChannel, static_cast<std::uint32_t>(selectors[i]), &values[i], r, t);
        });
        // Matters for the first read only; the replies of the other ten are not logged.
        const bool logIt = flavour_.fusesLogLockReadAlways || reply.result != resOk;
        if (i == 0 && logIt)
            LogResult(flavour_.prefixes.getFuses, reply,
                      "    , Atmel fuse notation  enabled = 0, disabled = 1 ");
    }
    // Logging after all reads keeps the value lines together.
    for (std::size_t i = 0; i < values.size(); ++i)
        Log(flavour_.fuseLabels[i] + HexByte(values[i]));
}

void Form1::btnDownloadFileClick() {
    SetStatus({});
    // The upload would end a running watch for good; the cycle comes first.
    if (polling_) {
        Log("DownloadAFile Channel: 0 , ERROR :  cycle running !!");
        return;
    }
    c_.TimerProgStatus->stop();
    std::optional<BusyCursor> busy;
    // Declared after busy, so it runs while busy still exists. On the early returns it enables a
    // box that was not disabled here and resets an empty optional, which changes nothing.
    const Finally restore([this, &busy] {
        c_.GroupBox1->setEnabled(true);
        busy.reset();
    });
    if (fileOpen_) {
        Log("DownloadAFile Channel: 0 , ERROR :  File is open !!");
        return;
    }
    const std::optional<QString> path = services_.dialogs->ChooseFile(this);
    if (!path || path->isEmpty())
        return;
    Log("DownloadAFile in progress " + QFileInfo(*path).fileName().toUpper() + " .....");
    // All buttons sit inside GroupBox1, so a click handled by the message pump below cannot start
    // another handler.
    c_.GroupBox1->setEnabled(false);
    PumpWindowMessages();
    busy.emplace();
    // A path on this computer needs the encoding of the local file system, unlike the Latin-1
    // names passed to the library elsewhere.
    const QByteArray localPath = QFile::encodeName(*path);
    const Reply reply = CallLibrary([&](std::int32_t* r, char* t) {
        lib_.DownloadFile(kChannel, localPath.constData(), r, t);
    });
    // Sounds whatever the result is, and before the log shows it.
    if (flavour_.toneAfterDownload)
        services_.tones->Tone(1000, 500);
    LogResult(flavour_.prefixes.downloadFile, reply);
    // The refresh runs before the scope ends, so the box is still disabled and the busy cursor
    // still shown.
    if (reply.result == resOk)
        btnGetFilesClick();
}

void Form1::btnGetProjParamsClick() {
    SetStatus({});
    if (selectedFileName_.isEmpty()) {
        Log("GetProjParams: no File selected");
        return;
    }
    const QByteArray name = SelectedName8Bit();
    const Reply reply = CallLibrary(
        [&](std::int32_t* r, char* t) { lib_.GetProjParams(kChannel, name.constData(), r, t); });
    Log("GetProjParams: " + selectedFileName_);
    // Empty lines are logged and numbered here, unlike in the file list.
    const QStringList lines = SplitLines(reply.text);
    for (qsizetype i = 0; i < lines.size(); ++i)
        Log("   Parm: " + QString::number(i) + "-> " + lines[i]);
    // Runs whether or not fileOpen_ is set, and leaves the status text saying that no file is
    // open.
    CloseStep();
}

void Form1::MemoDblClick() {
    c_.Memo->clear();
}

}  // namespace basics
