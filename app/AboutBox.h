#pragma once
// "About vevozi": the version, the libraries the program uses with their versions, the licence,
// and the module's address when the window talks to one module on a bus.
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

QString AboutText(std::optional<uint8_t> moduleAddress = std::nullopt);
void ShowAboutBox(QWidget& owner, std::optional<uint8_t> moduleAddress = std::nullopt);
