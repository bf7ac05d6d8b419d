#pragma once
// The main window: six readouts, the button column, the Port settings, the measuring flag and
// the one Modbus master. Every exchange with the module runs on a worker; the worker reaches
// the window only through IMainView, whose calls this window carries to its own thread.
#include "core/IMainView.h"
#include "core/MeasuringFlag.h"
#include "core/PortSettings.h"
#include "app/OverrideCursor.h"
#include "core/Timing.h"
#include "app/SessionTools.h"
#include "core/recording/LineFileWriter.h"
#include "app/WorkerThread.h"
#include "display/CIanalogdisplayx.h"
#include "modbus/CModBusRtu.h"

#include <QDialog>
#include <QIcon>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QPushButton;
class ValueDisplay;
struct CommandContext;

// The name the program has always given its main window.
class CMERIDOXVevoziDlg : public QDialog, public IMainView {
    Q_OBJECT
public:
    explicit CMERIDOXVevoziDlg(QWidget* parent = nullptr);
    ~CMERIDOXVevoziDlg() override;

    // Set COM Port (1003), Start/Exit Measure (1002), Clear Energy (3), Set Parameters (4),
    // Calibrate (6) and Cancel (2), and the hidden Set Parameter In (7) with them.
    void EnableButtons(bool enable);

    void OnSetComPort();
    void OnStartMeasure();
    void OnClearEnergy();
    void OnSetParameters();
    void OnCalibrate();
    void OnSetParameterIn();

    // IMainView, callable from the worker.
    void ShowReadouts(const ReadoutUpdates& updates) override;
    void ShowMessage(const std::string& text) override;
    bool EditParameters(ParameterValues& values) override;
    bool EditInternalParameters(InternalTexts& texts) override;
    void ShowFailure(const std::string& text, const std::string& details) override;
    void ReadingTaken(const Reading& reading) override;
    void MeasuringEnded(MeasuringEnd end) override;

    // The trend, the recording, the bus monitor and the About box, beside this window.
    SessionTools& Tools() { return *tools_; }

    // Before the window opens: the COM dialog starts on this port; nothing else changes until
    // the user presses OK there.
    void PreselectPort(uint8_t portNumber) { settings_.portNumber = portNumber; }
    // Before the window opens: every request (measuring, parameters, energy, calibration) goes
    // to the module at `address` (1..247) on a bus of several instead of 0xF8, and only a reply
    // from that address counts; the title and the About box name the address.
    void TalkToAddress(uint8_t address);
    const PortSettings& Settings() const { return settings_; }
    bool IsMeasuring() const { return measuring_.load(); }
    bool WorkerRunning() const { return workerRunning_; }

    static QString BaseTitle();

public slots:
    // The window ends only through its Cancel command, and never while a worker runs.
    void done(int result) override;
    // A quit request from outside (a signal, the session ending): stops measuring, ends every
    // open dialog and box as Cancel would, and ends the window as soon as no worker runs.
    void EndOnRequest();

protected:
    // Enter presses the focused button, except "Cancel" (where the focus starts: a stray Enter
    // never ends the program); elsewhere it does nothing. No button is the default.
    void keyPressEvent(QKeyEvent* event) override;
    // Right click anywhere on the window, or the Menu key: the menu of SessionTools.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildLayout();
    void SetMeasureCaption(const char* caption);
    // "  address N" after the title when the window talks to one module on a bus; else empty.
    QString AddressNote() const;
    LineSettings Line() const;
    QPushButton* MakeButton(const char* caption, void (CMERIDOXVevoziDlg::*handler)());
    // Disables the buttons, shows the busy pointer, runs `flow` on the worker, and gives
    // everything back on this thread in one step once it ends.
    void RunCommand(void (*flow)(const CommandContext&));
    void StartWorker(std::function<void()> job, std::function<void()> ending);
    // On the worker's thread: a box on this window's thread; none once the window is ending.
    void ShowBox(const std::string& text, const std::string& details);
    // On the worker's thread: every frame on the wire, to the trace file and the bus monitor.
    void FrameMoved(const TracedFrame& frame);
    void OpenTraceFile();
    // While a box or a dialog waits for the user during a command: the usual arrow.
    std::optional<OverrideCursor> ArrowWhileBusy() const;

    QIcon icon_;
    std::array<ValueDisplay*, QuantityCount> displays_{};
    std::array<CIanalogdisplayx, QuantityCount> gauges_;

    QPushButton* cancelButton_ = nullptr;
    QPushButton* setComButton_ = nullptr;
    QPushButton* measureButton_ = nullptr;
    QPushButton* clearEnergyButton_ = nullptr;
    QPushButton* setParametersButton_ = nullptr;
    QPushButton* calibrateButton_ = nullptr;
    QPushButton* setParameterInButton_ = nullptr;

    PortSettings settings_;
    const Timing timing_;   // the module's real timing
    MeasuringFlag measuring_;
    bool workerRunning_ = false;   // from a worker's start until its ending steps ran here
    bool endRequested_ = false;    // this window's thread only
    std::optional<OverrideCursor> busy_;   // while a command's worker runs
    SessionTools* tools_ = nullptr;
    // VEVOZI_TRACE=PATH: every frame appended to that file, as the reader's --trace writes it.
    std::unique_ptr<LineFileWriter> traceFile_;
    FrameTrace trace_;
    CModBusRtu master_;
    // Last, so that it is joined before anything a worker uses goes away.
    WorkerThread worker_;
};
