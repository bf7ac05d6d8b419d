#pragma once
// Every text the main window and its workers show the user.
namespace msg {
constexpr const char* OpenFailed = "Failed to open COM-Port!";
constexpr const char* ReadFailed = "Failed to read!";
constexpr const char* ReadParametersFailed = "Failed to read parameters!";
constexpr const char* SetParametersOk = "Set the parameters successfully!";
constexpr const char* SetParametersFailed = "Failed to set the parameters!";
constexpr const char* ClearEnergyOk = "Clear the energy successfully!";
constexpr const char* ClearEnergyFailed = "Failed to clear the energy!";
constexpr const char* CalibrationOk = "The calibration is successful!";
constexpr const char* CalibrationFailed = "The calibration failed!";
constexpr const char* InternalOpenFailed = "打开串口失败!";
constexpr const char* InternalReadFailed = "读取参数失败!";
constexpr const char* InternalWriteOk = "写入参数成功!";
constexpr const char* InternalWriteFailed = "写入参数失败!";
// %1: the field's caption without its colon; %2: how many hexadecimal digits it takes, a
// number or, for a field of one register, InternalDigitsOfOneRegister.
constexpr const char* InternalTextRefused = "%1须为 %2 位十六进制数字，参数未写入!";
constexpr const char* InternalDigitsOfOneRegister = "1 到 4";
constexpr const char* WorkerNotStarted = "Failed to start the operation!";
constexpr const char* WorkerFailed = "The operation failed unexpectedly!";
} // namespace msg
