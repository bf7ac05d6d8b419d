#pragma once
// "About vevozi": the version, the libraries the program uses with their versions, the licence.
#include <QString>

class QWidget;

QString AboutText();
void ShowAboutBox(QWidget& owner);
