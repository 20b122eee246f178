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

struct Letter {
  const char* language;
  const char* text;
};

// The program's own letters, one per language that has one.
constexpr Letter kLetters[] = {
    {"English",
     "Dear user,\n\nThank you for using Limnara. The program is free and will stay free. If it has given "
     "you pictures you like, a small voluntary donation helps to keep it growing: new effects, new "
     "languages, fixes.\n\nWhatever you decide, thank you for drawing with Limnara."},
    {"French",
     "Cher utilisateur,\n\nMerci d'utiliser Limnara. Le programme est gratuit et le restera. S'il vous a "
     "donné des images qui vous plaisent, un petit don volontaire l'aide à grandir : nouveaux effets, "
     "nouvelles langues, corrections.\n\nQuelle que soit votre décision, merci de dessiner avec Limnara."},
    {"Polish",
     "Drogi użytkowniku,\n\nDziękujemy za korzystanie z programu Limnara. Program jest darmowy i taki "
     "pozostanie. Jeśli dał Ci obrazy, które lubisz, niewielka dobrowolna darowizna pomoże go rozwijać: "
     "nowe efekty, nowe języki, poprawki.\n\nNiezależnie od decyzji, dziękujemy, że rysujesz z Limnara."},
    {"Italian",
     "Caro utente,\n\ngrazie per usare Limnara. Il programma è gratuito e lo resterà. Se ti ha dato "
     "immagini che ti piacciono, una piccola donazione volontaria lo aiuta a crescere: nuovi effetti, "
     "nuove lingue, correzioni.\n\nQualunque cosa tu decida, grazie di disegnare con Limnara."},
    {"Spanish",
     "Querido usuario:\n\nGracias por usar Limnara. El programa es gratuito y lo seguirá siendo. Si le ha "
     "dado imágenes que le gustan, una pequeña donación voluntaria le ayuda a crecer: nuevos efectos, "
     "nuevos idiomas, correcciones.\n\nDecida lo que decida, gracias por dibujar con Limnara."},
    {"Hungarian",
     "Kedves felhasználó!\n\nKöszönjük, hogy a Limnara programot használja. A program ingyenes, és az is "
     "marad. Ha kedvére való képeket adott, egy kis önkéntes adomány segít a fejlesztésében: új effektusok, "
     "új nyelvek, javítások.\n\nBárhogy dönt, köszönjük, hogy a Limnarával rajzol."},
    {"Japanese",
     "ユーザーの皆様へ\n\nLimnara をご利用いただきありがとうございます。このプログラムは無料で、これからも無料です。"
     "気に入った絵ができたら、少額の任意の寄付が開発の助けになります（新しい効果、新しい言語、修正）。"
     "\n\nどちらを選んでも、Limnara で描いてくださってありがとうございます。"},
    {"Hangul",
     "사용자 여러분께\n\nLimnara를 사용해 주셔서 감사합니다. 이 프로그램은 무료이며 앞으로도 무료입니다. "
     "마음에 드는 그림을 얻으셨다면, 작은 자발적 기부가 프로그램 발전에 도움이 됩니다: 새 효과, 새 언어, "
     "수정.\n\n어떤 결정을 하시든 Limnara로 그려 주셔서 감사합니다."},
};

// A donate button of the program's own drawing, 136 × 60.
QPixmap DrawDonateButton(const QString& caption) {
  QImage image(136, 60, QImage::Format_RGB32);
  image.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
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
  p.drawText(QRect(8, 10, 120, 40), Qt::AlignCenter, caption);
  return QPixmap::fromImage(image);
}
}  // namespace

QString DonationLetter(const QString& language) {
  for (const Letter& letter : kLetters)
    if (language == QLatin1String(letter.language)) return QString::fromUtf8(letter.text);
  return QString::fromUtf8(kLetters[0].text);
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
  Memo2->setTextInteractionFlags(Qt::NoTextInteraction);
  Memo2->setFocusPolicy(Qt::NoFocus);
  QPalette memo = Memo2->palette();
  memo.setColor(QPalette::Base, QColor(0xEE, 0xEE, 0xEE));
  memo.setColor(QPalette::Text, Qt::black);
  Memo2->setPalette(memo);

  auto* frame = new QLabel(this);
  frame->setGeometry(172, 253, 142, 66);
  frame->setStyleSheet(QStringLiteral("background: #C0C0C0; border: 3px solid white;"));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(DrawDonateButton(QStringLiteral("Donate")));
  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(DrawDonateButton(QStringLiteral("Faire un don")));
  for (QLabel* image : {Image1, Image2}) {
    image->setGeometry(175, 256, 136, 60);
    image->setCursor(Qt::PointingHandCursor);
    image->installEventFilter(this);
  }

  Button1 = new QPushButton(EnglishText(137), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(392, 276, 82, 30);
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
  FormShow();
  QDialog::showEvent(event);
}

void TForm8::FormShow() {
  const QString language = Form1 ? Form1->Language : QString();
  Memo2->setPlainText(DonationLetter(language));
  const bool french = language == QLatin1String("French");
  Image2->setVisible(french);
  Image1->setVisible(!french);
}

void TForm8::Image1Click() {
  OpenWebPage(DonationPage().toString());
  ProcessMessages();
  accept();
}

bool TForm8::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == Image1 || watched == Image2) && event->type() == QEvent::MouseButtonRelease) Image1Click();
  return QDialog::eventFilter(watched, event);
}

}  // namespace limnara
