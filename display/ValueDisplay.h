#pragma once
// A numeric readout: a number with a set count of decimals, right-aligned, followed by its
// units, in large serif digits on grey. Its accessible name is its caption and its accessible
// description the text it shows. Use it on its own (the GUI) thread only; CIanalogdisplayx
// carries calls from other threads here.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

class ValueDisplay : public QWidget {
    Q_OBJECT
public:
    explicit ValueDisplay(QWidget* parent = nullptr);

    void setValue(double value);
    void setPrecision(int decimals);  // shown within 0..MaxGaugePrecision
    void setUnitsText(const QString& units);
    void setDigitColor(uint32_t bgr);  // 0x00BBGGRR
    void setCaption(const QString& caption);

    QString shownText() const;
    QColor digitColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // On the widget's thread, once for each change of the shown text.
    void shownTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCurrentText();

    double value_ = 0.0;
    int precision_;
    QString units_;
    QColor digitColor_;
    QString shownText_;
    QFont digitFont_;
    QFont unitsFont_;
};
