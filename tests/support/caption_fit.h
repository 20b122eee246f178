#pragma once
// Whether a control shows its whole caption, measured with the control's own font under this
// platform's fonts: a clipped caption reads as another word ("anual brus"). Each routine gives
// why the caption does not fit, or an empty text when it does.
#include <QString>
#include <QStringList>
#include <vector>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace limnara::testing {

QString LabelFault(const QLabel* label);
QString ButtonFault(const QAbstractButton* button);
QString GroupBoxFault(const QGroupBox* box);
// A label that sizes itself to its text fits itself but may run under the control beside it.
QString NeighbourFault(const QLabel* label);
// A drop-down list shows its chosen entry in its own width: every entry must fit there.
QString ComboFault(const QComboBox* box);

// A control that a panel or its window does not hold whole (the window itself excluded).
QString CutFault(const QWidget* control, const QWidget* window);

// Lays a window out as when it is shown, without showing it (showing runs the windows' own work).
void LayOutUnshown(QWidget* window);

// A caption fault found in one window.
struct CaptionFault {
  const QWidget* control = nullptr;
  QString report;  // window, kind of control, caption and why
};

// Controls put away now (a choice shows them later, or never) are measured on request.
enum class Hidden { Skip, Measure };

// Every label, check box, radio button, push button and group box title the user can see in
// one window whose caption does not fit, with its labels that run under their neighbours and
// its drop-down lists too narrow for an entry.
std::vector<CaptionFault> WindowCaptionFaults(QWidget* window, Hidden hidden = Hidden::Skip);
// Every label, check box, radio button, push button and group box title the user can see in
// every top-level window (menus and tool tips aside) whose caption does not fit, with the
// labels that run under their neighbours and the drop-down lists too narrow for an entry.
std::vector<CaptionFault> CaptionFaults(Hidden hidden = Hidden::Skip);

}  // namespace limnara::testing
