// Every caption of every window fits its control, measured with the control's own font under
// this platform's fonts: a clipped caption reads as another word ("anual brus").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLayout>
#include <QTextDocument>

#include "app/copyright_notice.h"
#include "program_fixture.h"

namespace limnara {
namespace {

QString Shown(const QString& text, Qt::TextFormat format) {
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
  }
  return text;
}

// Blanks at a line's end are never seen, so they may fall outside; leading ones push the text.
int WidestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (QString line : text.split(QLatin1Char('\n'))) {
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return widest;
}

int LineCount(const QString& text) { return static_cast<int>(text.count(QLatin1Char('\n'))) + 1; }

// Why the control's caption does not fit, or nothing.
QString LabelFault(const QLabel* label) {
  const QString text = Shown(label->text(), label->textFormat());
  if (text.trimmed().isEmpty()) return {};
  const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  const QFontMetrics metrics(label->font());
  if (label->wordWrap()) {
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height()) return QStringLiteral("needs %1 rows of pixels, has %2").arg(needed).arg(label->height());
    return {};
  }
  const int needed = WidestLine(metrics, text);
  if (needed > room.width()) return QStringLiteral("needs %1 pixels, has %2").arg(needed).arg(room.width());
  // Height: the ink of the letters, the line spacing between lines.
  const int rows = (LineCount(text) - 1) * metrics.lineSpacing() + metrics.tightBoundingRect(text).height();
  if (rows > room.height()) return QStringLiteral("needs %1 rows of pixels, has %2").arg(rows).arg(room.height());
  return {};
}

QString ButtonFault(const QAbstractButton* button) {
  QString text = button->text();
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  if (text.trimmed().isEmpty()) return {};
  const QFontMetrics metrics(button->font());
  int needed = WidestLine(metrics, text);
  const QStyle* style = button->style();
  QStyleOptionButton option;
  option.initFrom(button);
  if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
    const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
    needed += style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, &option, button) +
              style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, &option,
                                 button);
  } else {
    // The frame the style draws around a push button's caption.
    needed += style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
              2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
  }
  if (needed > button->width()) return QStringLiteral("needs %1 pixels, has %2").arg(needed).arg(button->width());
  const int rows = LineCount(text) * metrics.height();
  if (rows > button->height()) return QStringLiteral("needs %1 rows of pixels, has %2").arg(rows).arg(button->height());
  return {};
}

TEST(CaptionFit, EveryLabelCheckBoxAndButtonOfEveryWindowShowsItsWholeEnglishCaption) {
  testing::EnsureProgramStarted();
  // The notice window lives only while it is shown; one is made here to be measured too.
  TCopyright notice;
  QStringList faults;
  int measured = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(window) || window->windowType() == Qt::ToolTip) continue;
    // Laid out as when it is shown, without showing it (showing runs the windows' own work).
    window->ensurePolished();
    for (QWidget* part : window->findChildren<QWidget*>())
      if (part->layout()) part->layout()->activate();
    if (window->layout()) window->layout()->activate();
    // What the user can see of this window: its own controls (another window it owns counts
    // on its own), inside its client area (focus holders lie outside).
    const auto seen = [window](const QWidget* control) {
      if (control->window() != window) return false;
      return window->rect().intersects(QRect(control->mapTo(window, QPoint(0, 0)), control->size()));
    };
    const QString where = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                         : window->objectName();
    // A control that its window or a panel cuts off is cut however wide it is.
    const auto cut = [window](const QWidget* control) -> QString {
      for (const QWidget* outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
        const QRect inside(control->mapTo(outer, QPoint(0, 0)), control->size());
        if (!outer->rect().contains(inside))
          return QStringLiteral("cut off by ") + (outer->objectName().isEmpty() ? QString::fromLatin1(outer->metaObject()->className())
                                                                               : outer->objectName());
        if (outer == window) break;
      }
      return {};
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (!label->pixmap().isNull() || label->text().isEmpty() || !seen(label)) continue;
      ++measured;
      QString fault = cut(label);
      if (fault.isEmpty()) fault = LabelFault(label);
      if (!fault.isEmpty()) faults << where + QStringLiteral(" label \"") + label->text() + QStringLiteral("\": ") + fault;
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      // Buttons that show only a picture carry no caption.
      if (button->text().isEmpty() || !seen(button)) continue;
      ++measured;
      QString fault = cut(button);
      if (fault.isEmpty()) fault = ButtonFault(button);
      if (!fault.isEmpty())
        faults << where + QStringLiteral(" button \"") + button->text() + QStringLiteral("\": ") + fault;
    }
  }
  EXPECT_GT(measured, 0);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace limnara
