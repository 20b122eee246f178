// The credits window credits the project for every language table, five lines linked.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/credits_window.h"
#include "program_fixture.h"

namespace limnara {
namespace {

// Walks the credit table in order and matches each entry with a label of Form12, found by object
// name and by its index in Labels. Each label must lie lower than the one before, so table order
// is also screen order.
TEST(CreditsWindow, EveryLanguageCreditsTheProjectTopToBottom) {
  testing::EnsureProgramStarted();
  ASSERT_NE(Form12, nullptr);
  const auto& lines = CreditLines();
  // Checked first because the loop indexes Labels by table position.
  ASSERT_EQ(Form12->Labels.size(), lines.size());
  QStringList linked;
  int lastY = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    QLabel* label = Form12->findChild<QLabel*>(QString::fromLatin1(lines[k].label));
    ASSERT_NE(label, nullptr) << lines[k].label;
    EXPECT_EQ(label, Form12->Labels[k]);
    EXPECT_TRUE(label->text().startsWith(QString::fromLatin1(lines[k].language))) << lines[k].label;
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("the Limnara project"))) << lines[k].label;
    EXPECT_GT(label->y(), lastY);
    lastY = label->y();
    if (lines[k].linked) linked << QString::fromLatin1(lines[k].label);
  }
  EXPECT_EQ(Form12->Labels.front()->y(), 22);
  EXPECT_EQ(Form12->Labels.back()->y(), 490);
  // The names come in table order, which is why Label15 stands between Label5 and Label6.
  EXPECT_EQ(linked, (QStringList{"Label5", "Label15", "Label6", "Label8", "Label9"}));
}

}  // namespace
}  // namespace limnara
