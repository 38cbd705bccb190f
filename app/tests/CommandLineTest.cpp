/*
 * Tests the reading of the command line by calling ReadCommandLine in this process, and the
 * answers that need no window by starting the built program, whose path must be in the ROMWICK
 * environment variable. Each function ending in _data fills a table, and Qt Test runs the function
 * of the same name once per row. The first table is compared with the fields of the returned
 * CommandLine, the others with the exit code and the two output streams of a finished process.
 */
#include "CommandLine.h"

#include <QProcess>
#include <QtTest>

#include <string>
#include <vector>

using Action = shell::CommandLine::Action;
using shell::CommandLine;
using shell::ReadCommandLine;
// Qt Test keeps the cells of a table as variants, so this type must be known to Qt before it can
// be a column.
Q_DECLARE_METATYPE(Action)

class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void readsTheArguments_data();
    void readsTheArguments();
    void theProgramAnswersWithoutAWindow_data();
    void theProgramAnswersWithoutAWindow();
    void anAnswerThatCannotBeWrittenFails_data();
    void anAnswerThatCannotBeWrittenFails();
};

// A refused row is compared by action and error alone, and a help or version row not by its Qt
// arguments, so the other cells of such rows only fill their columns.
void CommandLineTest::readsTheArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("cart"); // null: none
    QTest::addColumn<QStringList>("qt");
    QTest::addColumn<QString>("error");
    // Null and not just empty: the test reads "no cart" from isNull(), so "" in its place would
    // ask for a cart with an empty name.
    const QString none;
    QTest::newRow("nothing") << QStringList{} << Action::OpenWindow << none << QStringList{} << "";
    QTest::newRow("a cart") << QStringList{"carts/a b.gb"} << Action::OpenWindow << "carts/a b.gb"
                            << QStringList{} << "";
    QTest::newRow("a lone dash is a file")
        << QStringList{"-"} << Action::OpenWindow << "-" << QStringList{} << "";
    QTest::newRow("-- ends the options")
        << QStringList{"--", "-x.gb"} << Action::OpenWindow << "-x.gb" << QStringList{} << "";
    QTest::newRow("after --, --help is a cart")
        << QStringList{"--", "--help"} << Action::OpenWindow << "--help" << QStringList{} << "";
    QTest::newRow("after --, a Qt option is a cart")
        << QStringList{"--", "-reverse"} << Action::OpenWindow << "-reverse" << QStringList{} << "";
    // "Fusion" and "id" belong to the options before them. Read as plain arguments, "Fusion" would
    // be the cart and "cart.gb" refused as a second one.
    QTest::newRow("Qt's options go to Qt")
        << QStringList{"-style", "Fusion", "cart.gb", "-reverse", "-session", "id"}
        << Action::OpenWindow << "cart.gb"
        << QStringList{"-style", "Fusion", "-reverse", "-session", "id"} << "";
    // One dash is dropped for the lookup only; the argument is given on with both.
    QTest::newRow("Qt's options with two dashes")
        << QStringList{"--platform", "offscreen", "--reverse", "--stylesheet", "a.qss"}
        << Action::OpenWindow << none
        << QStringList{"--platform", "offscreen", "--reverse", "--stylesheet", "a.qss"} << "";
    // A joined option is complete in one argument, so "cart.gb" after it is the cart and not a
    // value.
    QTest::newRow("a style's value joined on, as Qt reads it")
        << QStringList{"-style=fusion", "--style=fusion", "-stylesheet=a.qss", "cart.gb"}
        << Action::OpenWindow << "cart.gb"
        << QStringList{"-style=fusion", "--style=fusion", "-stylesheet=a.qss"} << "";
    QTest::newRow("help") << QStringList{"--help"} << Action::PrintHelp << none << QStringList{}
                          << "";
    // Reading stops at --help: "-x" is not reached, and the cart read before it stays in the
    // result.
    QTest::newRow("help before a wrong option")
        << QStringList{"cart.gb", "--help", "-x"} << Action::PrintHelp << "cart.gb" << QStringList{}
        << "";
    QTest::newRow("version") << QStringList{"--version"} << Action::PrintVersion << none
                             << QStringList{} << "";
    QTest::newRow("unknown option")
        << QStringList{"-x"} << Action::Refuse << none << QStringList{} << "unknown option '-x'";
    // The same two kinds of argument the other way round: whichever comes first decides.
    QTest::newRow("a wrong option before help")
        << QStringList{"--verbose", "--help"} << Action::Refuse << none << QStringList{}
        << "unknown option '--verbose'";
    QTest::newRow("no abbreviations") << QStringList{"--vers"} << Action::Refuse << none
                                      << QStringList{} << "unknown option '--vers'";
    QTest::newRow("an option after the cart") << QStringList{"a.gb", "-x"} << Action::Refuse << none
                                              << QStringList{} << "unknown option '-x'";
    QTest::newRow("a second cart") << QStringList{"a.gb", "b.gb"} << Action::Refuse << none
                                   << QStringList{} << "one cart at a time: 'b.gb' follows 'a.gb'";
    QTest::newRow("a second cart after --")
        << QStringList{"a.gb", "--", "-b.gb"} << Action::Refuse << none << QStringList{}
        << "one cart at a time: '-b.gb' follows 'a.gb'";
    QTest::newRow("a Qt option without its value")
        << QStringList{"cart.gb", "-style"} << Action::Refuse << none << QStringList{}
        << "option '-style' needs a value";
    // -platform is a known option, but not one that takes a joined value, so the whole argument is
    // refused as unknown instead of being given on to Qt, which would leave it unread.
    QTest::newRow("a joined value Qt does not read")
        << QStringList{"--platform=offscreen"} << Action::Refuse << none << QStringList{}
        << "unknown option '--platform=offscreen'";
    QTest::newRow("a joined value that is empty")
        << QStringList{"-style="} << Action::Refuse << none << QStringList{}
        << "option '-style=' needs a value";
    // The lookup drops a single dash, which leaves "--reverse", and no name in the table begins
    // with two.
    QTest::newRow("three dashes") << QStringList{"---reverse"} << Action::Refuse << none
                                  << QStringList{} << "unknown option '---reverse'";
}

void CommandLineTest::readsTheArguments() {
    QFETCH(QStringList, arguments);
    std::vector<std::string> texts{"romwick"};
    for (const QString& argument : arguments) {
        texts.push_back(argument.toStdString());
    }
    // The pointers are taken only once texts is complete, since another push_back could move the
    // strings and leave argv dangling.
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    const CommandLine line = ReadCommandLine(int(texts.size()), argv.data());
    QFETCH(Action, action);
    QCOMPARE(line.action, action);
    QFETCH(QString, error);
    QCOMPARE(QString::fromStdString(line.error), error);
    // A refusal is built as a fresh CommandLine, so a cart or Qt options read before the error are
    // not in it.
    if (action == Action::Refuse) {
        return;
    }
    QFETCH(QString, cart);
    QCOMPARE(line.cart.has_value(), !cart.isNull());
    if (line.cart) {
        QCOMPARE(QString::fromStdString(*line.cart), cart);
    }
    // Help and version return before the closing null is added, so the checks of qtArguments below
    // hold only when the window is to open.
    if (action != Action::OpenWindow) {
        return;
    }
    // The program's own name first, as QApplication needs it, and argv's closing null.
    QFETCH(QStringList, qt);
    QCOMPARE(line.qtArguments.front(), argv.front());
    QCOMPARE(line.qtArguments.back(), nullptr);
    QStringList given;
    // Skips the program's name and the closing null: with "-style" and "Fusion" given, the vector
    // has four entries and the loop visits 1 and 2.
    for (std::size_t i = 1; i + 1 < line.qtArguments.size(); ++i) {
        given << QString::fromLocal8Bit(line.qtArguments[i]);
    }
    QCOMPARE(given, qt);
}

void CommandLineTest::theProgramAnswersWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");       // how standard output begins
    QTest::addColumn<QString>("errorLine"); // standard error's first line
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: romwick [OPTION]... [CART]\n"
                          << "";
    // The version is joined to the literal when this test is compiled, so the test and the program
    // must be built with the same ROMWICK_VERSION.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "romwick " ROMWICK_VERSION "\n"
                             << "";
    QTest::newRow("unknown option") << QStringList{"-x"} << 2 << ""
                                    << "romwick: unknown option '-x'";
    QTest::newRow("a second cart") << QStringList{"a.gb", "b.gb"} << 2 << ""
                                   << "romwick: one cart at a time: 'b.gb' follows 'a.gb'";
    QTest::newRow("a Qt option without its value") << QStringList{"-platform"} << 2 << ""
                                                   << "romwick: option '-platform' needs a value";
}

// Runs each row on two platforms, so that neither an opened window nor an early start of Qt can
// pass for an answer.
void CommandLineTest::theProgramAnswersWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errorLine);
    // Offscreen, a window would keep the program running; on X11 with no display,
    // merely starting Qt would end it with a different code.
    for (const QString platform : {"offscreen", "xcb"}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // With both variables gone, the program can't reach the desktop that the tests may be
        // running in.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("ROMWICK"), arguments);
        // Also false when the program could not be started, for instance because ROMWICK is not
        // set.
        QVERIFY2(program.waitForFinished(20000), qPrintable(platform));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QStringList stdErr =
            QString::fromLocal8Bit(program.readAllStandardError()).split(QLatin1Char('\n'));
        if (exitCode == 0) {
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
            // Splitting an empty text gives one empty string, not an empty list, so this asks for
            // no error output at all.
            QCOMPARE(stdErr, QStringList{""});
        } else {
            QCOMPARE(stdOut, QString());
            // value() gives an empty string when the line is missing, so short output fails the
            // comparison instead of reading past the list.
            QCOMPARE(stdErr.value(0), errorLine);
            QCOMPARE(stdErr.value(1), QStringLiteral("Usage: romwick [OPTION]... [CART]"));
        }
    }
}

void CommandLineTest::anAnswerThatCannotBeWrittenFails_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("version") << QStringList{"--version"};
}

// /dev/full can be opened, but each write to it fails for lack of space. The program must notice
// that its text was lost and end with 1, not with the 0 of a printed answer.
void CommandLineTest::anAnswerThatCannotBeWrittenFails() {
    QFETCH(QStringList, arguments);
    QProcess program;
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    program.start(qEnvironmentVariable("ROMWICK"), arguments);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    // The whole of standard error is compared, so any further line fails the test too.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("romwick: standard output: No space left on device\n"));
}

// Without a GUI application the test itself needs no display; only the programs it starts deal
// with platforms.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
