/*
 * Shows a donation letter in the interface language above a button that opens the payment page.
 * The constructor builds the controls once, including an English and a French donate button in the
 * same place. Each show then reads the language from Form1, puts in the matching letter and leaves
 * one of the two buttons visible. Clicks on them arrive through eventFilter, which opens the page
 * and accepts the dialog, while Button1 rejects it. ApplyLanguageTable renews the other texts but
 * touches neither the letter nor the donate buttons.
 */
#include "app/donation_window.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

#include "app/main_window.h"
#include "drawing/window_language.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm8* Form8 = nullptr;

namespace {
// The payment service's hosted donation page: its host, and the identifier of the donation
// button set up there for the program. Over TLS, as a page that takes payments must be.
constexpr const char* kDonationServiceHost = "www.paypal.com";
constexpr const char* kDonationButtonId = "LIMNARADONATE1";

// QUrl and QUrlQuery put in the separators, so the parts are given without "?" or "&". The items
// appear in the order they are added: cmd, then hosted_button_id.
QUrl DonationPage() {
  QUrl page;
  page.setScheme(QStringLiteral("https"));
  page.setHost(QString::fromLatin1(kDonationServiceHost));
  page.setPath(QStringLiteral("/cgi-bin/webscr"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("cmd"), QStringLiteral("_s-xclick"));
  query.addQueryItem(QStringLiteral("hosted_button_id"), QString::fromLatin1(kDonationButtonId));
  page.setQuery(query);
  return page;
}

// The language is compared as a whole, case included, so it must be spelt as the main window names
// it: the Korean letter is filed under "Hangul". The text is UTF-8 and holds a single %1.
struct Letter {
  const char* language;
  const char* text;  // signed "%1", the author's name
};

// Kept apart from the eight letters so that the signature is changed in one place. DonationLetter
// reads it as Latin-1, not UTF-8 like the letters, so a name with accents would need that
// conversion changed as well.
constexpr const char* kAuthor = "Jonas Ferrin";

// The program's own letters, one per language that has one: the program is free for private and
// business use, a donation goes through the button below the letter, and the author signs it.
constexpr Letter kLetters[] = {
    {"English",
     "Dear user,\n\n"
     "Thank you for choosing Limnara. The program is free for private and business use alike, and it "
     "will stay free.\n\n"
     "If you like the pictures you make with it and would like to support its development (new effects, "
     "more languages, fixes), you can make a small donation with the button below. Every coffee counts!\n\n"
     "Whatever you decide, happy drawing with Limnara!\n\n"
     "%1\n"
     "author of Limnara"},
    {"French",
     "Chère utilisatrice, cher utilisateur,\n\n"
     "Merci d'avoir choisi Limnara. Ce logiciel est gratuit, pour un usage privé comme professionnel, et "
     "il le restera.\n\n"
     "Si vous aimez les images que vous créez avec lui et souhaitez soutenir son développement (nouveaux "
     "effets, nouvelles langues, corrections), vous pouvez faire un petit don avec le bouton ci-dessous. "
     "Chaque café compte !\n\n"
     "Quelle que soit votre décision, bons dessins avec Limnara !\n\n"
     "%1\n"
     "auteur de Limnara"},
    {"Polish",
     "Drogi Użytkowniku,\n\n"
     "dziękuję za wybór programu Limnara. Program jest bezpłatny – zarówno do użytku prywatnego, jak "
     "i komercyjnego – i zawsze taki pozostanie.\n\n"
     "Jeśli podobają Ci się obrazy, które w nim tworzysz, i chcesz wesprzeć jego rozwój (nowe efekty, "
     "kolejne języki, poprawki), możesz przekazać niewielką darowiznę za pomocą przycisku poniżej. Każda "
     "kawa się liczy!\n\n"
     "Niezależnie od Twojej decyzji życzę udanego rysowania!\n\n"
     "%1\n"
     "autor programu Limnara"},
    {"Italian",
     "Caro utente,\n\n"
     "grazie per aver scelto Limnara. Il programma è gratuito, sia per uso privato sia per uso "
     "commerciale, e lo resterà sempre.\n\n"
     "Se le immagini che crei ti piacciono e vuoi sostenerne lo sviluppo (nuovi effetti, nuove lingue, "
     "correzioni), puoi fare una piccola donazione con il pulsante qui sotto. Ogni caffè conta!\n\n"
     "Qualunque cosa tu decida, buon disegno con Limnara!\n\n"
     "%1\n"
     "autore di Limnara"},
    {"Spanish",
     "Estimado usuario:\n\n"
     "Gracias por elegir Limnara. El programa es gratuito, tanto para uso particular como comercial, y lo "
     "seguirá siendo.\n\n"
     "Si le gustan las imágenes que crea con él y desea apoyar su desarrollo (nuevos efectos, más idiomas, "
     "correcciones), puede hacer un pequeño donativo con el botón de abajo. ¡Cada café cuenta!\n\n"
     "Decida lo que decida, ¡que disfrute dibujando con Limnara!\n\n"
     "%1\n"
     "autor de Limnara"},
    {"Hungarian",
     "Kedves Felhasználó!\n\n"
     "Köszönöm, hogy a Limnarát választotta. A program magán- és üzleti célra egyaránt ingyenes, és az "
     "is marad.\n\n"
     "Ha elégedett a vele készült képekkel, és szeretné támogatni a további fejlesztést (új effektusok, "
     "új nyelvek, javítások), az alábbi gombbal kis összegű adományt küldhet. Minden kávé számít!\n\n"
     "Bárhogy dönt is, jó rajzolást kívánok a Limnarával!\n\n"
     "%1\n"
     "a Limnara szerzője"},
    {"Japanese",
     "Limnara をご利用の皆様へ\n\n"
     "Limnara をご利用いただき、ありがとうございます。本ソフトは個人利用・業務利用を問わず無料です。"
     "今後も無料でお使いいただけます。\n\n"
     "Limnara で作った作品を気に入っていただけましたら、下のボタンから少額のご寄付をご検討ください。"
     "新しい効果や言語の追加、不具合の修正など、今後の開発の大きな支えになります。\n\n"
     "ご寄付の有無にかかわらず、Limnara で楽しく描いていただければ幸いです。\n\n"
     "Limnara 作者　%1"},
    {"Hangul",
     "Limnara 사용자 여러분께\n\n"
     "Limnara를 선택해 주셔서 감사합니다. 이 프로그램은 개인용과 업무용 모두 무료이며, 앞으로도 계속 "
     "무료입니다.\n\n"
     "Limnara로 만든 그림이 마음에 드셨다면 아래 버튼을 눌러 소액을 후원해 주세요. 후원금은 새로운 효과와 "
     "언어 추가, 오류 수정 등 앞으로의 개발에 큰 힘이 됩니다.\n\n"
     "후원 여부와 관계없이 Limnara로 즐겁게 그림을 그리시길 바랍니다.\n\n"
     "Limnara 개발자 %1 드림"},
};

// A donate button of the program's own drawing, 136 × 60.
QPixmap DrawDonateButton(const QString& caption) {
  // A new QImage has undefined pixels and this format has no transparency, so the whole area is
  // filled first. The grey equals the background of the frame behind the button, and the corners
  // outside the rounded face blend into it.
  QImage image(136, 60, QImage::Format_RGB32);
  image.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient runs from y = 6 to 54 but the face only from 10 to 50, so its edges show colours
  // a twelfth of the way in from each end.
  QLinearGradient face(0, 6, 0, 54);
  face.setColorAt(0, QColor(255, 214, 120));
  face.setColorAt(1, QColor(232, 160, 48));
  p.setBrush(face);
  p.setPen(QPen(QColor(150, 96, 30), 1.5));
  p.drawRoundedRect(QRectF(8, 10, 120, 40), 18, 18);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(16);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(40, 30, 20));
  // Centred on the face by using the same rectangle. The text is neither wrapped nor shrunk, so a
  // caption has to fit 120 pixels in this bold 16-pixel font.
  p.drawText(QRect(8, 10, 120, 40), Qt::AlignCenter, caption);
  return QPixmap::fromImage(image);
}
}  // namespace

QString DonationLetter(const QString& language) {
  // The English letter has to stay first in kLetters: when no entry matches, as for "Swedish" or
  // an empty name, this starting choice is what remains.
  const Letter* chosen = &kLetters[0];
  for (const Letter& letter : kLetters)
    if (language == QLatin1String(letter.language)) chosen = &letter;
  return QString::fromUtf8(chosen->text).arg(QLatin1String(kAuthor));
}

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form8"));
  setWindowTitle(EnglishText(135));
  setFixedSize(489, 333);
  SetFixedLightBackground(this, QColor(0xE9, 0xE9, 0xE9));
  SetStayOnTop(this, true);

  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setGeometry(8, 8, 466, 233);
  Memo2->setReadOnly(true);
  // Comes after setReadOnly, which would otherwise allow selecting with the mouse again.
  Memo2->setTextInteractionFlags(Qt::NoTextInteraction);
  Memo2->setFocusPolicy(Qt::NoFocus);
  QPalette memo = Memo2->palette();
  memo.setColor(QPalette::Base, QColor(0xEE, 0xEE, 0xEE));
  memo.setColor(QPalette::Text, Qt::black);
  Memo2->setPalette(memo);

  // Created before the donate labels so that it lies beneath them. It reaches 3 pixels past them
  // on each side (172 against 175, 142 wide against 136), which leaves its white border visible
  // all round.
  auto* frame = new QLabel(this);
  frame->setGeometry(172, 253, 142, 66);
  frame->setStyleSheet(QStringLiteral("background: #C0C0C0; border: 3px solid white;"));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(DrawDonateButton(QStringLiteral("Donate")));
  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(DrawDonateButton(QStringLiteral("Faire un don")));
  // Both labels take the same rectangle and the same event filter, so either one works as the
  // button; FormShow decides which is seen.
  for (QLabel* image : {Image1, Image2}) {
    image->setGeometry(175, 256, 136, 60);
    image->setCursor(Qt::PointingHandCursor);
    image->installEventFilter(this);
  }

  Button1 = new QPushButton(EnglishText(137), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(392, 276, 82, 30);
  // Rejecting here and accepting in Image1Click gives the dialog a different result for closing
  // and for donating.
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

  Label1 = new QLabel(EnglishText(136), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->hide();
  ListBox2 = new QListWidget(this);
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  for (int line = 183; line <= 189; ++line) ListBox2->addItem(EnglishText(line));
  ListBox2->hide();
}

void TForm8::showEvent(QShowEvent* event) {
  // Runs on every show, ahead of the base handler, so a language changed since the last time is
  // picked up here and not by ApplyLanguageTable.
  FormShow();
  QDialog::showEvent(event);
}

void TForm8::FormShow() {
  // Without a main window the name is empty, which leads to the English letter and the button
  // Image1.
  const QString language = Form1 ? Form1->LanguageName() : QString();
  Memo2->setPlainText(DonationLetter(language));
  const bool french = language == QLatin1String("French");
  // The two conditions are opposites, so exactly one of the overlapping buttons is left visible.
  Image2->setVisible(french);
  Image1->setVisible(!french);
}

void TForm8::Image1Click() {
  OpenWebPage(DonationPage().toString());
  // Events already waiting are handled while the dialog is still open; accept ends it only
  // afterwards.
  ProcessMessages();
  accept();
}

bool TForm8::eventFilter(QObject* watched, QEvent* event) {
  // The click counts when the mouse button is released, whichever button it is. The event still
  // goes on to the base class afterwards.
  if ((watched == Image1 || watched == Image2) && event->type() == QEvent::MouseButtonRelease) Image1Click();
  return QDialog::eventFilter(watched, event);
}

// --- texts ---

void TForm8::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(135));
  Label1->setText(table.Line(136));
  Button1->setText(MenuText(table.Line(137)));
  for (int entry = 0; entry < ListBox2->count(); ++entry) ListBox2->item(entry)->setText(table.Line(183 + entry));
}

}  // namespace limnara
