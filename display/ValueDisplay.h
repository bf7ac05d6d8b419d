#pragma once
// A numeric readout: a number with a set count of decimals, right-aligned, followed by its
// units, in large serif digits on grey. Its accessible name is its caption and its accessible
// description the text it shows; an alarm, which the digits' colour shows, is said in words
// too: after the text in the description, and first in the tooltip. Use it on its own (the GUI) thread only; CIanalogdisplayx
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
    // The alarm in words ("power alarm on: ..."); empty: no alarm.
    void setAlarmNote(const QString& note);

    QString shownText() const;
    QColor digitColor() const;
    // The tooltip as shown: the alarm's words, if any, before the tooltip set.
    QString shownToolTip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // On the widget's thread, once for each change of the shown text.
    void shownTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showCurrentText();
    void describeShownText();

    double value_ = 0.0;
    int precision_;
    QString units_;
    QColor digitColor_;
    QString shownText_;
    QString alarmNote_;
    QFont digitFont_;
    QFont unitsFont_;
};
