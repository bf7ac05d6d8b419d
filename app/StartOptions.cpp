/*
 * Parses the command line with QCommandLineParser into a StartOptions value, before the
 * application object exists. The program's own options (help, version, port, address) are declared
 * alongside hidden copies of Qt's options, so that those pass without refusal. The first answer
 * found wins, in this order: parse error, help, version, stray argument, then the checked port and
 * address. Each refusal carries one line, with any user text escaped for the terminal.
 */
#include "app/StartOptions.h"

#include "Version.h"
#include "cli/ArgumentNumber.h"
#include "dialogs/ComPortRange.h"
#include "modbus/ModbusProtocol.h"
#include "transport/DeviceName.h"

#include <QCommandLineParser>

namespace {
constexpr const char* ProgramName = "vevozi";

QString HelpText(const QCommandLineParser& parser)
{
    // The parser names the program from the application object, which does not exist yet:
    // the usage line is ours, the rest the parser's.
    return QStringLiteral("Usage: %1 [options]\n\n").arg(QLatin1String(ProgramName)) +
           parser.helpText().section(QLatin1Char('\n'), 1);
}

// Text from the command line as it may be shown on a terminal: escaped as device paths are.
QString Shown(const QString& text)
{
    return QString::fromStdString(PrintableDeviceName(text.toStdString()));
}

// Qt's own options, which the application object takes from the command line itself: whether
// each takes a value. Accepted here and not shown in the help.
struct QtOption {
    const char* name;
    bool takesValue;
};
// Declared so that the parser accepts them. Only -platform's value is read back here, since Qt
// reads the rest itself. takesValue decides whether the next argument is taken as the option's
// value.
constexpr QtOption QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},        {"qwindowtitle", true},  {"reverse", false},
    {"session", true},         {"style", true},              {"stylesheet", true},    {"widgetcount", false},
    {"display", true},
};

StartOptions Refused(const QString& text)
{
    StartOptions refused;
    refused.action = StartOptions::Action::Refuse;
    refused.text = text;
    return refused;
}
} // namespace

StartOptions ParseStartOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Single-dash words count as long options, so Qt's "-platform xcb" and "-style Fusion" are
    // recognised, and "-port 3" works as "--port 3".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Reads and sets up the MERIDOX AC energy-meter module over a serial line (Modbus RTU,\n"
        "address 0xF8, 8N1): live voltage, current, power, energy, frequency and power factor,\n"
        "the module's parameters, its energy counter and its calibration.\n"
        "\n"
        "COM<n> is the device named by the environment variable VEVOZI_COM<n> when that is set,\n"
        "else /dev/ttyUSB<n-1>. The program needs a graphical session; on a machine without\n"
        "one, vevozi-read reads the module from the command line."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    // Naming a value "N" makes the parser require one, so "--port" alone is a parse error.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Open the COM Port setting dialog on COM<N> (%1 to %2) instead of COM1.")
                                      .arg(FirstComPort)
                                      .arg(LastComPort),
                                  QStringLiteral("N"));
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Talk to the module at address N (%1 to %2) on an RS-485 bus of several modules, instead of "
                       "0xF8, which reaches the one module on a line; a reply from another address counts as "
                       "failed.")
            .arg(modbus::MinModuleAddress)
            .arg(modbus::MaxModuleAddress),
        QStringLiteral("N"));
    parser.addOptions({help, version, port, address});
    for (const QtOption& qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QStringLiteral("Qt's own option."),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // An unknown option or a missing value ends here, with the parser's own error text.
    if (!parser.parse(arguments))
        return Refused(Shown(parser.errorText()));
    if (parser.isSet(help))
        return {StartOptions::Action::ShowHelp, std::nullopt, {}, HelpText(parser)};
    if (parser.isSet(version))
        return {StartOptions::Action::ShowVersion, std::nullopt, {},
                QStringLiteral("%1 %2\n").arg(QLatin1String(ProgramName), QLatin1String(VevoziVersion))};
    // Any positional word is refused, and only the first one is named.
    if (!parser.positionalArguments().isEmpty())
        return Refused(QStringLiteral("Unexpected argument '%1'.").arg(Shown(parser.positionalArguments().first())));

    StartOptions start;
    // Empty when -platform was not given.
    start.platform = parser.value(QStringLiteral("platform"));
    if (parser.isSet(port)) {
        bool number = false;
        // Example: "--port 3" gives 3; "--port COM3" fails the number test and is refused with the
        // text as typed.
        const uint portNumber = parser.value(port).toUInt(&number);
        if (!number || portNumber < FirstComPort || portNumber > LastComPort)
            return Refused(QStringLiteral("--port takes a COM port number from %1 to %2, not '%3'.")
                               .arg(FirstComPort)
                               .arg(LastComPort)
                               .arg(Shown(parser.value(port))));
        // The range check above makes the narrowing to uint8_t exact.
        start.preselectedPort = static_cast<uint8_t>(portNumber);
    }
    if (parser.isSet(address)) {
        // Decimal only: "0x10" is refused rather than taken for a function code's 16.
        const auto module = ParseDecimalNumber(parser.value(address).toStdString(), modbus::MinModuleAddress,
                                               modbus::MaxModuleAddress);
        if (!module)
            return Refused(QStringLiteral("--address takes a module address from %1 to %2 (decimal), not '%3'.")
                               .arg(modbus::MinModuleAddress)
                               .arg(modbus::MaxModuleAddress)
                               .arg(Shown(parser.value(address))));
        // ParseDecimalNumber has already held the value to the module address range, so the cast
        // loses nothing.
        start.address = static_cast<uint8_t>(*module);
    }
    // RunWindow by default, with port and address left empty when not given.
    return start;
}
