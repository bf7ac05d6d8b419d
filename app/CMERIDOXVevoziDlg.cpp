#include "app/CMERIDOXVevoziDlg.h"

#include "core/CalibrationCommands.h"
#include "app/GuiThread.h"
#include "app/ProgramEnding.h"
#include "core/MeasurementLoop.h"
#include "core/Messages.h"
#include "core/MeterCommands.h"
#include "dialogs/CComSetDlg.h"
#include "dialogs/CDlgParameterSet.h"
#include "dialogs/CDlgParameterSetIn.h"
#include "dialogs/CDlgPassword.h"
#include "dialogs/DialogControls.h"
#include "dialogs/DialogFonts.h"
#include "display/ValueDisplay.h"
#include "modbus/ModbusProtocol.h"
#include "transport/ComPortName.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <sstream>

namespace {
constexpr int WindowWidthDu = 312;
constexpr int WindowHeightDu = 170;
constexpr int FontPoints = 12;
constexpr const char* WindowFont = "Times New Roman";
constexpr const char* StartCaption = "Start Measure";
constexpr const char* ExitCaption = "Exit Measure";
constexpr const char* TraceVariable = "VEVOZI_TRACE";
const QString PowerAlarmNote = QStringLiteral(
    "Power alarm on: the power is above the alarm power set under Set Parameters.");
const QString GaugeToolTip = QStringLiteral(
    "\nRight-click the window (or press the Menu key) for the menu:\n"
    "Trend… (Ctrl+T), Record to CSV… (Ctrl+R), Bus Monitor… (Ctrl+B), About vevozi… (F1)");

// The window's layout as it has always been. The number after each place is the control's
// number in that layout, by which comments elsewhere also name it.
struct GaugePlace {
    DuRect gauge;
    DuRect caption;
};
// In the order of Quantity.
constexpr std::array<GaugePlace, QuantityCount> GaugePlaces{{
    {{13, 15, 100, 32}, {54, 48, 57, 8}},      // voltage gauge 1000
    {{121, 15, 104, 32}, {162, 47, 60, 8}},    // current gauge 1001
    {{13, 66, 100, 32}, {53, 99, 56, 8}},      // power gauge 1004
    {{121, 66, 104, 32}, {162, 99, 59, 8}},    // energy gauge 1005
    {{13, 116, 100, 32}, {54, 149, 56, 8}},    // frequency gauge 1006
    {{121, 116, 104, 32}, {156, 148, 68, 8}},  // power factor gauge 1007
}};

constexpr DuRect CancelPlace{246, 142, 50, 14};          // 2
constexpr DuRect OperateAreaPlace{237, 3, 68, 160};      // 1027
constexpr DuRect DisplayAreaPlace{7, 3, 224, 160};       // 1026
constexpr DuRect ClearEnergyPlace{246, 56, 50, 14};      // 3
constexpr DuRect SetParametersPlace{246, 77, 50, 14};    // 4
constexpr DuRect CalibratePlace{246, 99, 50, 14};        // 6
constexpr DuRect SetParameterInPlace{246, 121, 50, 14};  // 7, hidden
constexpr DuRect MeasurePlace{246, 35, 50, 14};          // 1002, Start/Exit Measure
constexpr DuRect SetComPlace{246, 14, 50, 14};           // 1003
} // namespace

QString CMERIDOXVevoziDlg::BaseTitle()
{
    return QStringLiteral("MERIDOX Vevozi - Havelstone Electronic Technology Co.,Ltd");
}

CMERIDOXVevoziDlg::CMERIDOXVevoziDlg(QWidget* parent)
    : QDialog(parent), icon_(QStringLiteral(":/vevozi.png")),
      trace_([this](const TracedFrame& frame) { FrameMoved(frame); })
{
    (void)ProgramEndingFd();   // before the worker and the trace file's writer may write
    tools_ = new SessionTools(*this);
    addActions(tools_->Actions());
    OpenTraceFile();
    master_.SetTrace(&trace_);
    ApplyTiming(master_, timing_);
    BuildLayout();
    setWindowIcon(icon_);
    setWindowTitle(BaseTitle());
}

// The worker, declared last, is joined first; the gauges drop whatever it queued for them.
// Neither it nor the trace file's writer waits for a blocked stderr from here on.
CMERIDOXVevoziDlg::~CMERIDOXVevoziDlg()
{
    MarkProgramEnding();
}

QPushButton* CMERIDOXVevoziDlg::MakeButton(const char* caption, void (CMERIDOXVevoziDlg::*handler)())
{
    QPushButton* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setAccessibleName(button->text());
    // Never the dialog's default button: keyPressEvent decides what Enter presses.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void CMERIDOXVevoziDlg::BuildLayout()
{
    const DialogUnits units = SetUpDialogFrame(*this, BaseTitle(), DialogFont(WindowFont, FontPoints),
                                               WindowWidthDu, WindowHeightDu);
    // A top-level window of its own with a minimise box and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    cancelButton_ = MakeButton("Cancel", &CMERIDOXVevoziDlg::reject);
    units.Place(*cancelButton_, CancelPlace);

    auto* operateArea = new QGroupBox(QStringLiteral("Operate Area"), this);
    units.Place(*operateArea, OperateAreaPlace);

    for (std::size_t i = 0; i < QuantityCount; ++i) {
        displays_[i] = new ValueDisplay(this);
        const ReadoutState start = StartState(Quantities[i].quantity);
        displays_[i]->setCaption(QString::fromUtf8(Quantities[i].caption));
        displays_[i]->setUnitsText(QString::fromStdString(start.units));
        displays_[i]->setPrecision(start.precision);
        displays_[i]->setFocusPolicy(Qt::TabFocus);
        displays_[i]->setToolTip(QString::fromUtf8(Quantities[i].caption) + GaugeToolTip);
        units.Place(*displays_[i], GaugePlaces[i].gauge);
        gauges_[i].Bind(displays_[i]);
    }
    for (std::size_t i = 0; i < QuantityCount; ++i)
        AddLabel(*this, units, QString::fromUtf8(Quantities[i].caption), GaugePlaces[i].caption);

    auto* displayArea = new QGroupBox(QStringLiteral("Display Area"), this);
    units.Place(*displayArea, DisplayAreaPlace);
    // The frames stay behind the controls they frame.
    displayArea->lower();
    operateArea->lower();

    clearEnergyButton_ = MakeButton("Clear Energy", &CMERIDOXVevoziDlg::OnClearEnergy);
    units.Place(*clearEnergyButton_, ClearEnergyPlace);
    setParametersButton_ = MakeButton("Set Parameters", &CMERIDOXVevoziDlg::OnSetParameters);
    units.Place(*setParametersButton_, SetParametersPlace);
    calibrateButton_ = MakeButton("Calibrate", &CMERIDOXVevoziDlg::OnCalibrate);
    units.Place(*calibrateButton_, CalibratePlace);
    setParameterInButton_ = MakeButton("Set Parameter In", &CMERIDOXVevoziDlg::OnSetParameterIn);
    units.Place(*setParameterInButton_, SetParameterInPlace);
    measureButton_ = MakeButton(StartCaption, &CMERIDOXVevoziDlg::OnStartMeasure);
    units.Place(*measureButton_, MeasurePlace);
    setComButton_ = MakeButton("Set COM Port", &CMERIDOXVevoziDlg::OnSetComPort);
    units.Place(*setComButton_, SetComPlace);

    for (QPushButton* b : {clearEnergyButton_, setParametersButton_, calibrateButton_,
                           setParameterInButton_, measureButton_})
        b->setEnabled(false);
    setParameterInButton_->hide();

    ChainTabOrder({cancelButton_, displays_[0], displays_[1], displays_[2], displays_[3],
                   displays_[4], displays_[5], clearEnergyButton_, setParametersButton_,
                   calibrateButton_, setParameterInButton_, measureButton_, setComButton_});
    cancelButton_->setFocus();
}

void CMERIDOXVevoziDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if (focused && focused != cancelButton_ && focused->isEnabled())
        focused->click();
}

void CMERIDOXVevoziDlg::EnableButtons(bool enable)
{
    for (QPushButton* b : {setComButton_, measureButton_, clearEnergyButton_, setParametersButton_,
                           calibrateButton_, cancelButton_})
        b->setEnabled(enable);
    // Hidden, but its command shares the one port: it must not start beside a running worker.
    setParameterInButton_->setEnabled(enable);
}

void CMERIDOXVevoziDlg::done(int result)
{
    if (!cancelButton_->isEnabled() || result != QDialog::Rejected)
        return;
    QDialog::done(result);
}

void CMERIDOXVevoziDlg::OnSetComPort()
{
    CComSetDlg dialog(this);
    dialog.SetPortSettings(settings_.portNumber, settings_.baudRate);
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings_.portNumber = dialog.PortNumber();
    settings_.baudRate = dialog.BaudRate();
    setWindowTitle(BaseTitle() + QStringLiteral("  COM%1, %2").arg(settings_.portNumber).arg(settings_.baudRate) +
                   AddressNote());
    for (QPushButton* b : {measureButton_, clearEnergyButton_, setParametersButton_,
                           calibrateButton_, setParameterInButton_})
        b->setEnabled(true);
}

void CMERIDOXVevoziDlg::TalkToAddress(uint8_t address)
{
    master_.SetAddress(address);
    tools_->SetModuleAddress(address);
    setWindowTitle(BaseTitle() + AddressNote());
}

QString CMERIDOXVevoziDlg::AddressNote() const
{
    if (master_.Address() == modbus::RequestAddress)
        return {};
    return QStringLiteral("  address %1").arg(master_.Address());
}

void CMERIDOXVevoziDlg::OnStartMeasure()
{
    if (measuring_.load()) {
        measuring_ = false;   // the worker ends after the exchange under way
        return;
    }
    // Stopping: the last worker still holds the port; a second one must not start.
    if (workerRunning_)
        return;
    measuring_ = true;
    EnableButtons(false);
    SetMeasureCaption(ExitCaption);
    measureButton_->setEnabled(true);
    tools_->MeasuringStarted();
    const LineSettings line = Line();
    // Written by the worker before it hands its ending over; a throw leaves "gave up".
    auto end = std::make_shared<MeasuringEnd>(MeasuringEnd::GaveUp);
    StartWorker([this, line, end] { *end = MeasurementLoop(master_, line, measuring_, *this, timing_).Run(); },
                [this, end] {
                    EnableButtons(true);
                    measuring_ = false;
                    SetMeasureCaption(StartCaption);
                    // The loop told its end already, unless it threw.
                    tools_->MeasuringEnded(*end);
                });
}

LineSettings CMERIDOXVevoziDlg::Line() const
{
    // Where the COM number leads is looked up as each worker starts, so that an adapter
    // plugged in (or VEVOZI_COM<n> set) after the choice is found.
    return LineSettings{ComPortName(settings_.portNumber), settings_.baudRate};
}

void CMERIDOXVevoziDlg::SetMeasureCaption(const char* caption)
{
    // A screen reader announces the button by what it says now.
    measureButton_->setText(QString::fromUtf8(caption));
    measureButton_->setAccessibleName(measureButton_->text());
}

void CMERIDOXVevoziDlg::RunCommand(void (*flow)(const CommandContext&))
{
    EnableButtons(false);
    busy_.emplace(Qt::BusyCursor);
    const CommandContext ctx{master_, Line(), *this};
    StartWorker([flow, ctx] { flow(ctx); }, [this] {
        busy_.reset();
        EnableButtons(true);
    });
}

void CMERIDOXVevoziDlg::StartWorker(std::function<void()> job, std::function<void()> ending)
{
    workerRunning_ = true;
    auto finish = [this, ending] {
        workerRunning_ = false;
        ending();
        if (endRequested_)
            done(QDialog::Rejected);
    };
    const bool started = worker_.Start([this, job, finish] {
        // Whatever the job did not expect ends it here: the user is told once, and the window
        // gets everything back as after any other end.
        try {
            job();
        } catch (const std::exception& e) {
            ShowFailure(msg::WorkerFailed, e.what());
        } catch (...) {
            ShowFailure(msg::WorkerFailed, "an exception of unknown type");
        }
        // Every ending step happens together, on this window's thread.
        QMetaObject::invokeMethod(this, finish, Qt::QueuedConnection);
    });
    if (!started) {
        ShowMessage(msg::WorkerNotStarted);
        finish();
    }
}

void CMERIDOXVevoziDlg::EndOnRequest()
{
    endRequested_ = true;
    MarkProgramEnding();
    measuring_ = false;   // the loop ends after the exchange under way
    // Whatever dialog or box is open, the user's or a worker's, ends as its Cancel would; a
    // worker waiting on one goes on to its end.
    for (QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible())
            dialog->reject();
    }
    if (!workerRunning_)
        done(QDialog::Rejected);
}

void CMERIDOXVevoziDlg::OnClearEnergy()
{
    RunCommand(&RunClearEnergy);
}

void CMERIDOXVevoziDlg::OnSetParameters()
{
    RunCommand(&RunSetParameters);
}

void CMERIDOXVevoziDlg::OnCalibrate()
{
    CDlgPassword password(this);
    if (password.exec() != QDialog::Accepted)
        return;
    RunCommand(&RunCalibrate);
}

void CMERIDOXVevoziDlg::OnSetParameterIn()
{
    RunCommand(&RunSetParameterIn);
}

void CMERIDOXVevoziDlg::ShowReadouts(const ReadoutUpdates& updates)
{
    for (std::size_t i = 0; i < QuantityCount; ++i) {
        if (!updates[i])
            continue;
        ApplyReadout(*updates[i], gauges_[i]);
        // After the colour, on the display's thread: the alarm in words as well.
        if (const std::optional<bool> alarm = updates[i]->alarm)
            QMetaObject::invokeMethod(displays_[i], [display = displays_[i], on = *alarm] {
                display->setAlarmNote(on ? PowerAlarmNote : QString());
            }, Qt::QueuedConnection);
    }
}

void CMERIDOXVevoziDlg::ShowMessage(const std::string& text)
{
    ShowBox(text, {});
}

void CMERIDOXVevoziDlg::ShowFailure(const std::string& text, const std::string& details)
{
    std::istringstream lines(details);
    std::string stderrLines;
    for (std::string line; std::getline(lines, line);)
        stderrLines += "vevozi: " + line + '\n';
    WriteToStderr(stderrLines);
    ShowBox(text, details);
}

void CMERIDOXVevoziDlg::ShowBox(const std::string& text, const std::string& details)
{
    RunOnGuiThreadAndWait(this, [this, &text, &details] {
        if (endRequested_)
            return;
        const auto arrow = ArrowWhileBusy();
        QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                        QString::fromStdString(text), QMessageBox::Ok, this);
        box.setDetailedText(QString::fromStdString(details));
        box.exec();
    });
}

bool CMERIDOXVevoziDlg::EditParameters(ParameterValues& values)
{
    bool accepted = false;
    RunOnGuiThreadAndWait(this, [this, &values, &accepted] {
        if (endRequested_)
            return;
        const auto arrow = ArrowWhileBusy();
        CDlgParameterSet dialog(this);
        dialog.SetValues(values);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            values = dialog.Values();
    });
    return accepted;
}

bool CMERIDOXVevoziDlg::EditInternalParameters(InternalTexts& texts)
{
    bool accepted = false;
    RunOnGuiThreadAndWait(this, [this, &texts, &accepted] {
        if (endRequested_)
            return;
        const auto arrow = ArrowWhileBusy();
        CDlgParameterSetIn dialog(this);
        dialog.SetTexts(texts);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            texts = dialog.Texts();
    });
    return accepted;
}

std::optional<OverrideCursor> CMERIDOXVevoziDlg::ArrowWhileBusy() const
{
    if (!busy_)
        return std::nullopt;
    return std::optional<OverrideCursor>(std::in_place, Qt::ArrowCursor);
}

void CMERIDOXVevoziDlg::ReadingTaken(const Reading& reading)
{
    QMetaObject::invokeMethod(tools_, [tools = tools_, reading] { tools->TakeReading(reading); },
                              Qt::QueuedConnection);
}

void CMERIDOXVevoziDlg::MeasuringEnded(MeasuringEnd end)
{
    QMetaObject::invokeMethod(tools_, [tools = tools_, end] { tools->MeasuringEnded(end); }, Qt::QueuedConnection);
}

void CMERIDOXVevoziDlg::FrameMoved(const TracedFrame& frame)
{
    if (traceFile_)
        traceFile_->Write(FormatTraceLine(frame) + "\n");
    QMetaObject::invokeMethod(tools_, [tools = tools_, frame] { tools->TakeFrame(frame); },
                              Qt::QueuedConnection);
}

void CMERIDOXVevoziDlg::OpenTraceFile()
{
    const char* path = std::getenv(TraceVariable);
    if (path == nullptr || *path == '\0')
        return;
    const std::string name = path;
    auto stopped = [name](const WriteFailure& failure) {
        WriteToStderr(std::string("vevozi: ") + TraceVariable + ": " + name + ": " + failure.reason +
                      "; tracing stopped\n");
    };
    WriteFailure failure;
    traceFile_ = LineFileWriter::Open(name, LineFileWriter::Mode::Append, stopped, failure);
    if (!traceFile_)
        stopped(failure);
}

void CMERIDOXVevoziDlg::contextMenuEvent(QContextMenuEvent* event)
{
    tools_->PopUpMenu(event->globalPos());
    event->accept();
}
