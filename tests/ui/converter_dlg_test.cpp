// The vlkconv dialog driven through its real widgets: layout, keyboard, the
// file dialogs, the conversion, the alerts and the log.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "app/converter.h"
#include "conversion/recording_format.h"
#include "tests/support/test_support.h"
#include "ui/converter_app.h"
#include "ui/converter_dlg.h"
#include "ui/resources/dialog_template.h"
#include "resources/string_table.h"

using vlk::ui::CConverterDlg;

namespace {

// The worked recording: 3 bins at 2.4 GHz, two sweeps; version as given.
QByteArray Recording(std::uint32_t version = 3) {
  std::vector<unsigned char> bytes = vlk::test::WorkedRecording();
  vlk::WriteBigEndian(bytes.data(), version, 4);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

using vlk::test::kWorkedCsv;

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action on the next modal widget of type T once it is up, while the
// caller's click runs that widget's modal loop. The watch ends with the object.
class ModalWatch {
 public:
  template <class T>
  static ModalWatch For(std::function<void(T*)> action) {
    ModalWatch watch;
    Schedule<T>(watch.m_alive, std::move(action));
    return watch;
  }
  ModalWatch(ModalWatch&&) = default;
  ~ModalWatch() {
    if (m_alive) *m_alive = false;
  }

 private:
  ModalWatch() : m_alive(std::make_shared<bool>(true)) {}

  template <class T>
  static void Schedule(std::shared_ptr<bool> alive, std::function<void(T*)> action) {
    QTimer::singleShot(0, qApp, [alive, action] {
      if (!*alive) return;
      auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
      if (widget != nullptr && widget->isVisible()) {
        *alive = false;
        action(widget);
      } else {
        Schedule<T>(alive, action);
      }
    });
  }

  std::shared_ptr<bool> m_alive;
};

// Types text into a line edit: key by key where it is ASCII, else committed
// by the input method, as a Japanese user's input method delivers it.
void Type(QLineEdit* edit, const QString& text) {
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x7F;
  if (ascii) {
    QTest::keyClicks(edit, text);
  } else {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
  }
}

// Chooses path in a file dialog the way a user does: goes to its folder, types
// the file name and presses Return.
void ChooseInFileDialog(QFileDialog* dialog, const QString& path) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name == nullptr) {
    dialog->reject();
    return;
  }
  const QFileInfo chosen(path);
  dialog->setDirectory(chosen.path());
  name->clear();
  Type(name, chosen.fileName());
  // The completer's list pops up while typing; a user closes it before pressing Return.
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  QTest::keyClick(name, Qt::Key_Return);
  if (dialog->isVisible()) {
    qWarning("the file dialog did not take %s", qPrintable(path));
    dialog->reject();
  }
}

// What a message box showed.
struct Shown {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool modal = false;
  QWidget* parent = nullptr;
  int count = 0;
};

// Records the message boxes that come up, each dismissed with OK.
ModalWatch RecordMessageBox(Shown& shown) {
  return ModalWatch::For<QMessageBox>([&shown](QMessageBox* box) {
    shown.title = box->windowTitle();
    shown.text = box->text();
    shown.icon = box->icon();
    shown.buttons = box->standardButtons();
    shown.modal = box->isModal();
    shown.parent = box->parentWidget();
    ++shown.count;
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
}

}  // namespace

class ConverterDlgTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;
  QString Path(const QString& name) const { return m_dir.filePath(name); }

  QLineEdit* Field(CConverterDlg& dlg, int id) { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id)); }
  QPushButton* Button(CConverterDlg& dlg, int id) { return qobject_cast<QPushButton*>(dlg.GetDlgItem(id)); }
  QPlainTextEdit* Log(CConverterDlg& dlg) { return qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_LOG)); }

  // Shows the dialog and waits until it is the active window.
  void Open(CConverterDlg& dlg) {
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
  }

  // Presses Browse for the input and chooses path in the Open dialog.
  void BrowseInput(CConverterDlg& dlg, const QString& path) {
    const auto watch = ModalWatch::For<QFileDialog>([path](QFileDialog* d) { ChooseInFileDialog(d, path); });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_INPUT), Qt::LeftButton);
  }

 private slots:
  void initTestCase() { QVERIFY(m_dir.isValid()); }

  // The start-up routine runs the dialog modally and reports false once it closes, so the program ends.
  void applicationRunsTheDialogAndEnds() {
    vlk::ui::CConverterApp app;
    QWidget* mainWindow = nullptr;
    bool startedOnExit = false;
    const auto watch = ModalWatch::For<QDialog>([&](QDialog* modal) {
      auto* dlg = dynamic_cast<CConverterDlg*>(modal);
      if (dlg == nullptr) {
        modal->reject();
        return;
      }
      mainWindow = app.m_pMainWnd;
      startedOnExit = dlg->focusWidget() == dlg->GetDlgItem(IDOK);
      QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
    });
    QVERIFY(!app.InitInstance());
    QVERIFY(mainWindow != nullptr);
    QVERIFY(startedOnExit);
    QCOMPARE(app.m_pMainWnd, nullptr);
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.1"));
  }

  // Every control sits where the template puts it, in pixels of the dialog font.
  void layoutFollowsTemplate() {
    CConverterDlg dlg;
    Open(dlg);
    const QFont font = dlg.font();
    const QString family = QFontInfo(font).family();
    QVERIFY2(family == QStringLiteral("IPAPGothic") || family.contains(QStringLiteral("ゴシック")) ||
                 family.contains(QStringLiteral("PGothic")),
             qPrintable(family));
    QCOMPARE(QFontInfo(font).pointSize(), 9);
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    auto px = [](int du, int base, int div) { return (du * base + div / 2) / div; };

    const auto& tmpl = vlk::resources::kConverterDialog;
    QCOMPARE(dlg.size(), QSize(px(tmpl.cx, baseX, 4), px(tmpl.cy, baseY, 8)));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("vlkconv"));
    const Qt::WindowFlags flags = dlg.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);  // a main window: shown in the task bar
    const QIcon icon = dlg.windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    const QRect work = dlg.screen()->availableGeometry();
    QVERIFY(qAbs(dlg.frameGeometry().center().x() - work.center().x()) <= 1);
    QVERIFY(qAbs(dlg.frameGeometry().center().y() - work.center().y()) <= 1);

    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
      const auto& c = tmpl.controls[i];
      const QString text = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
      QWidget* w = dlg.GetControl(i);
      QVERIFY2(w != nullptr, qPrintable(text));
      QCOMPARE(w->geometry(), QRect(px(c.x, baseX, 4), px(c.y, baseY, 8), px(c.cx, baseX, 4), px(c.cy, baseY, 8)));
      if (c.id != IDC_STATIC) QCOMPARE(dlg.GetDlgItem(c.id), w);
      switch (c.kind) {
        case vlk::resources::ControlKind::DefPushButton:
        case vlk::resources::ControlKind::PushButton: {
          auto* button = qobject_cast<QPushButton*>(w);
          QVERIFY(button != nullptr);
          QCOMPARE(button->text(), text);
          QCOMPARE(button->isDefault(), c.kind == vlk::resources::ControlKind::DefPushButton);
          break;
        }
        case vlk::resources::ControlKind::GroupBox:
          QVERIFY(qobject_cast<QGroupBox*>(w) != nullptr);
          QCOMPARE(qobject_cast<QGroupBox*>(w)->title(), text);
          QCOMPARE(w->focusPolicy(), Qt::NoFocus);
          break;
        case vlk::resources::ControlKind::LText:
          QVERIFY(qobject_cast<QLabel*>(w) != nullptr);
          QCOMPARE(qobject_cast<QLabel*>(w)->text(), text);
          QCOMPARE(w->focusPolicy(), Qt::NoFocus);
          // The label's text fits its box.
          QVERIFY(metrics.horizontalAdvance(text) <= w->width());
          break;
        case vlk::resources::ControlKind::EditText:
          if (c.id == IDC_LOG) {
            QVERIFY(Log(dlg) != nullptr);
            QVERIFY(Log(dlg)->isReadOnly());
            QCOMPARE(Log(dlg)->lineWrapMode(), QPlainTextEdit::NoWrap);
          } else {
            QVERIFY(qobject_cast<QLineEdit*>(w) != nullptr);
            QVERIFY(!qobject_cast<QLineEdit*>(w)->isReadOnly());
          }
          QVERIFY(GetText(w).isEmpty());
          break;
      }
    }
  }

  // Focus starts on the exit button and Tab goes 1, 1000 .. 1005, 1.
  void tabOrderAndInitialFocus() {
    CConverterDlg dlg;
    Open(dlg);
    QCOMPARE(dlg.focusWidget(), dlg.GetDlgItem(IDOK));
    QList<int> visited;
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
      int id = 0;
      for (int candidate : {IDOK, IDC_INPUT_PATH, IDC_BROWSE_INPUT, IDC_OUTPUT_PATH, IDC_BROWSE_OUTPUT,
                            IDC_CONVERT, IDC_LOG}) {
        if (dlg.GetDlgItem(candidate) == dlg.focusWidget()) id = candidate;
      }
      visited << id;
    }
    QCOMPARE(visited, (QList<int>{1000, 1001, 1002, 1003, 1004, 1005, 1}));
  }

  // The whole job: Browse for the recording, take the proposed output, convert.
  void wholeConversionThroughDialog() {
    const QString input = Path(QStringLiteral("run1.vlk"));
    const QString output = Path(QStringLiteral("run1.csv"));
    WriteFile(input, Recording());
    CConverterDlg dlg;
    Open(dlg);

    BrowseInput(dlg, input);
    QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), input);
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), output);
    QCOMPARE(Field(dlg, IDC_INPUT_PATH)->cursorPosition(), input.size());
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->cursorPosition(), output.size());
    QCOMPARE(dlg.m_inputPath, input);
    QCOMPARE(dlg.m_outputPath, output);

    Shown shown;
    {
      const auto watch = RecordMessageBox(shown);  // none should come
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QCOMPARE(shown.count, 0);
    QCOMPARE(ReadFile(output), QByteArray(kWorkedCsv));
    const QString log = QStringLiteral(
                            "Fileバージョン：3\nDeviceバージョン：1\nFrequance Offset(KHz):2400000\n"
                            "Frequance Res(Hz): 500000\namp Offset: -110000\namp Res: 100\n"
                            "変換ファイル: %1\n変換を始まります。\n"
                            "出力ファイル: %2\n変換成功しました。\n")
                            .arg(input, output);
    QCOMPARE(Log(dlg)->toPlainText(), log);

    // A second run adds its eight texts after the first ones.
    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    QCOMPARE(Log(dlg)->toPlainText(), log + log);
  }

  // Choosing an input proposes the output beside it.
  void proposalRule_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("vlk") << "p1/run1.vlk" << "p1/run1.csv";
    QTest::newRow("upper case") << "p2/RUN1.VLK" << "p2/RUN1.csv";
    QTest::newRow("last extension only") << "p3/a.b.vlk" << "p3/a.b.csv";
    QTest::newRow("name ends in a dot") << "p4/run1." << "p4/run1.csv";
    QTest::newRow("no extension gets .csv") << "p5/run1" << "p5/run1.csv";
    QTest::newRow("dot in the folder only") << "p6/data.old/run1" << "p6/data.old/run1.csv";
    QTest::newRow("non-ASCII name") << "p7/測定 1.vlk" << "p7/測定 1.csv";
  }
  void proposalRule() {
    QFETCH(QString, chosen);
    QFETCH(QString, proposed);
    const QString input = Path(chosen);
    QVERIFY(QDir().mkpath(QFileInfo(input).path()));
    WriteFile(input, Recording());
    CConverterDlg dlg;
    Open(dlg);
    dlg.m_outputPath = Path(QStringLiteral("chosen-before.csv"));  // replaced by the proposal
    BrowseInput(dlg, input);
    QCOMPARE(dlg.m_inputPath, input);
    QCOMPARE(dlg.m_outputPath, Path(proposed));
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), Path(proposed));
  }

  // A name typed without extension in the Open dialog finds the recording with the default extension.
  void openAddsDefaultExtension() {
    QVERIFY(QDir().mkpath(Path(QStringLiteral("dflt"))));
    WriteFile(Path(QStringLiteral("dflt/run2.vlk")), Recording());
    CConverterDlg dlg;
    Open(dlg);
    BrowseInput(dlg, Path(QStringLiteral("dflt/run2")));
    QCOMPARE(dlg.m_inputPath, Path(QStringLiteral("dflt/run2.vlk")));
    QCOMPARE(dlg.m_outputPath, Path(QStringLiteral("dflt/run2.csv")));
  }

  // The file dialogs start at the stored paths; typed text is replaced first; cancel changes nothing.
  void browseStartsAtStoredPathAndCancelKeepsIt() {
    const QString input = Path(QStringLiteral("start.vlk"));
    WriteFile(input, Recording());
    CConverterDlg dlg;
    Open(dlg);
    BrowseInput(dlg, input);
    const QString output = Path(QStringLiteral("start.csv"));
    QCOMPARE(dlg.m_outputPath, output);

    QTest::keyClicks(Field(dlg, IDC_INPUT_PATH), QStringLiteral("typed"));
    QTest::keyClicks(Field(dlg, IDC_OUTPUT_PATH), QStringLiteral("typed"));
    QString fieldInDialog, startName, startFolder, filters;
    bool confirms = true;
    const auto watch = ModalWatch::For<QFileDialog>([&](QFileDialog* d) {
      fieldInDialog = Field(dlg, IDC_INPUT_PATH)->text() + u'|' + Field(dlg, IDC_OUTPUT_PATH)->text();
      startFolder = d->directory().absolutePath();
      startName = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      filters = d->nameFilters().join(u'|');
      confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
      d->reject();
    });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_OUTPUT), Qt::LeftButton);
    QCOMPARE(fieldInDialog, input + u'|' + output);
    QCOMPARE(startFolder, QFileInfo(output).absolutePath());
    QCOMPARE(startName, QStringLiteral("start.csv"));
    QCOMPARE(filters, QStringLiteral("csvファイル(*.csv)(*.csv)|すべてのファイル(*.*)(*)"));
    QVERIFY(!confirms);
    QCOMPARE(dlg.m_inputPath, input);
    QCOMPARE(dlg.m_outputPath, output);
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), output);

    const auto cancel = ModalWatch::For<QFileDialog>([](QFileDialog* d) { d->reject(); });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_INPUT), Qt::LeftButton);
    QCOMPARE(dlg.m_inputPath, input);
    QCOMPARE(dlg.m_outputPath, output);
  }

  // The Save dialog names a new file (default extension added) or an existing one without asking.
  void browseOutput_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("exists");
    QTest::newRow("new file") << "new-out.csv" << "new-out.csv" << false;
    QTest::newRow("default extension") << "plain" << "plain.csv" << false;
    QTest::newRow("existing file, no question") << "old-out.csv" << "old-out.csv" << true;
  }
  void browseOutput() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(bool, exists);
    if (exists) WriteFile(Path(chosen), "old");
    CConverterDlg dlg;
    Open(dlg);
    const QString path = Path(typed);
    const auto watch = ModalWatch::For<QFileDialog>([path](QFileDialog* d) { ChooseInFileDialog(d, path); });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_OUTPUT), Qt::LeftButton);
    QCOMPARE(dlg.m_outputPath, Path(chosen));
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->cursorPosition(), Path(chosen).size());
    QVERIFY(dlg.m_inputPath.isEmpty());
  }

  // Each failure is one modal warning, titled with the application name; nothing is logged.
  void alerts_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("named");
    QTest::newRow("input missing") << "missing.vlk" << "missing.csv" << IDS_OPEN_FAILED << "missing.vlk";
    QTest::newRow("output not creatable") << "ok.vlk" << "no/such/folder/ok.csv" << IDS_CREATE_FAILED
                                          << "no/such/folder/ok.csv";
    QTest::newRow("wrong version") << "v2.vlk" << "v2.csv" << IDS_BAD_VERSION << "v2.vlk";
    // The output alert comes before the version is read: a recording is never replaced.
    QTest::newRow("output is a recording") << "v2.vlk" << "ok.vlk" << IDS_CREATE_FAILED << "ok.vlk";
  }
  void alerts() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, message);
    QFETCH(QString, named);
    WriteFile(Path(QStringLiteral("ok.vlk")), Recording());
    WriteFile(Path(QStringLiteral("v2.vlk")), Recording(2));
    CConverterDlg dlg;
    Open(dlg);
    dlg.m_inputPath = Path(input);
    dlg.m_outputPath = Path(output);
    Shown shown;
    const auto watch = RecordMessageBox(shown);
    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(shown.modal);
    QCOMPARE(shown.parent, &dlg);
    const QString opening = QString::fromUtf8(vlk::resources::LoadString(message).data()) + u' ' + Path(named) + u':';
    QVERIFY2(shown.text.startsWith(opening), qPrintable(shown.text));
    QVERIFY2(shown.text.size() > opening.size() + 1, qPrintable(shown.text));  // and a reason
    if (message == IDS_BAD_VERSION) {
      QCOMPARE(shown.text, QString::fromStdString(vlk::AlertText(IDS_BAD_VERSION, Path(input).toStdString(),
                                                                 "The file version is 2, not 3")));
    }
    QVERIFY(Log(dlg)->toPlainText().isEmpty());
    QVERIFY(dlg.isVisible());
  }

  // Text typed into a path field gives way to the stored path when the next command starts.
  void typedTextReplacedByStoredPath() {
    CConverterDlg dlg;
    Open(dlg);
    Type(Field(dlg, IDC_INPUT_PATH), Path(QStringLiteral("typed.vlk")));
    Shown shown;
    const auto watch = RecordMessageBox(shown);
    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    // The stored input is still empty: the alert names no file.
    QCOMPARE(shown.count, 1);
    QVERIFY2(shown.text.startsWith(QString::fromUtf8(vlk::resources::LoadString(IDS_OPEN_FAILED).data())),
             qPrintable(shown.text));
    QVERIFY(!shown.text.contains(QStringLiteral("typed")));
    QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), QString());
    QCOMPARE(dlg.m_inputPath, QString());
  }

  // Return and Esc: what each key does where the focus is.
  void keys_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("Return in the input field") << IDC_INPUT_PATH << int(Qt::Key_Return) << "accepted, pulled";
    QTest::newRow("Enter in the output field") << IDC_OUTPUT_PATH << int(Qt::Key_Enter) << "accepted, pulled";
    QTest::newRow("Return on the exit button") << IDOK << int(Qt::Key_Return) << "accepted, pulled";
    QTest::newRow("Esc in the input field") << IDC_INPUT_PATH << int(Qt::Key_Escape) << "rejected";
    QTest::newRow("Return in the log") << IDC_LOG << int(Qt::Key_Return) << "open";
    QTest::newRow("Return on input Browse") << IDC_BROWSE_INPUT << int(Qt::Key_Return) << "open, QFileDialog";
    QTest::newRow("Return on output Browse") << IDC_BROWSE_OUTPUT << int(Qt::Key_Return) << "open, QFileDialog";
    QTest::newRow("Return on convert") << IDC_CONVERT << int(Qt::Key_Return) << "open, QMessageBox";
  }
  void keys() {
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    CConverterDlg dlg;
    Open(dlg);
    const QString typed = QStringLiteral("typed by hand");
    QTest::keyClicks(Field(dlg, IDC_INPUT_PATH), typed);
    QWidget* target = dlg.GetDlgItem(focus);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(dlg.focusWidget(), target);
    QString modal;
    {
      const auto watch = ModalWatch::For<QDialog>([&modal](QDialog* d) {
        modal = QString::fromLatin1(d->metaObject()->className());
        d->reject();
      });
      QTest::keyClick(target, static_cast<Qt::Key>(key));
    }

    if (outcome == QStringLiteral("accepted, pulled")) {
      QVERIFY(!dlg.isVisible());
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      QCOMPARE(dlg.m_inputPath, typed);
    } else if (outcome == QStringLiteral("rejected")) {
      QVERIFY(!dlg.isVisible());
      QCOMPARE(dlg.result(), int(QDialog::Rejected));
      QCOMPARE(dlg.m_inputPath, QString());
    } else {
      QVERIFY(dlg.isVisible());
      QVERIFY(Log(dlg)->toPlainText().isEmpty());
      if (outcome.contains(u',')) {
        QCOMPARE(modal, outcome.section(QStringLiteral(", "), 1));
        QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), QString());  // the command pushed the stored path
      } else {
        QCOMPARE(modal, QString());
        QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), typed);
      }
    }
  }

  // The close box closes like Esc: without pulling the fields.
  void closeBoxClosesWithoutPulling() {
    CConverterDlg dlg;
    Open(dlg);
    QTest::keyClicks(Field(dlg, IDC_INPUT_PATH), QStringLiteral("typed"));
    QVERIFY(dlg.close());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.m_inputPath, QString());
  }

  // Appended text always lands at the very end, also after a click in the middle, and stays in view.
  void appendLogAfterClickInMiddle() {
    CConverterDlg dlg;
    Open(dlg);
    QPlainTextEdit* log = Log(dlg);
    for (int i = 0; i < 60; ++i) dlg.AppendLog(QStringLiteral("line %1\r\n").arg(i));
    dlg.AppendLog(QStringLiteral("bare\nline feeds\n"));
    QScrollBar* bar = log->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() / 2);
    const QPoint middle = log->viewport()->rect().center();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, middle);
    const int clicked = log->textCursor().position();
    QVERIFY(clicked > 0 && clicked < log->document()->characterCount() - 1);

    dlg.AppendLog(QStringLiteral("the end\r\n"));
    QVERIFY(log->toPlainText().endsWith(QStringLiteral("line 59\nbare\nline feeds\nthe end\n")));
    QCOMPARE(log->blockCount(), 60 + 3 + 1);
    QCOMPARE(log->textCursor().position(), log->document()->characterCount() - 1);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(!log->document()->isUndoAvailable());
  }

  // F1 tells what the tool does, its version and the command for batches.
  void helpOnF1() {
    CConverterDlg dlg;
    Open(dlg);
    Shown shown;
    const auto watch = ModalWatch::For<QMessageBox>([&shown](QMessageBox* box) {
      shown.title = box->windowTitle();
      shown.text = box->text();
      ++shown.count;
      box->accept();
    });
    QTest::keyClick(Field(dlg, IDC_INPUT_PATH), Qt::Key_F1);
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QVERIFY(shown.text.contains(QStringLiteral("1.0.0.1")));
    QVERIFY(shown.text.contains(QStringLiteral("vlk2csv")));
    QVERIFY(shown.text.contains(QStringLiteral("CSV")));
    QVERIFY(dlg.isVisible());
  }

 private:
  static QString GetText(QWidget* w) { return vlk::ui::GetControlText(w); }
};

QTEST_MAIN(ConverterDlgTest)
#include "converter_dlg_test.moc"
