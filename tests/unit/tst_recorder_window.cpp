// The recorder's window without a converter: what it remembers, a port that cannot be opened,
// and a small laptop's screen.

#include <QtTest>

#include <ctime>

#include "engine/csv.h"
#include "engine/recording_reader.h"
#include "engine/workbook.h"
#include "link/diag_texts.h"
#include "link/port_list.h"
#include "recorder/recorder_window.h"

class tst_recorder_window : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("ORTE-473-tests"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        orte::set_port_lister([] { return QStringList { QStringLiteral("ttyTEST0") }; });
    }
    void settings_are_remembered();
    void unopenable_port_is_said_and_leaves_no_file_data();
    void unopenable_port_is_said_and_leaves_no_file();
    void fits_a_small_laptop();
    void search_plan_data();
    void search_plan();
    void run_view_draws_faults_crossings_and_health();
    void recordings_go_to_the_documents_folder();
    void opens_each_file_kind_data();
    void opens_each_file_kind();
    void times_keep_their_offset_across_a_clock_change();
    void mouse_zooms_and_a_double_click_returns();

private:
    QTemporaryDir dir;
    // A short run as the files keep it: a measurement then its status row, input 1 above
    // setpoint 1 from the second status on, a time-out, and the values again.
    static QVector<orte::poll_record> run_rows()
    {
        QVector<orte::poll_record> rows;
        const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1700000000000);
        for (int k = 0; k < 7; ++k) {
            orte::poll_record r;
            r.at = t0.addMSecs(300 * k);
            if (k == 4) {
                r.link = QString::fromUtf8(orte::diag_timeout);
                r.result = orte::exchange_outcome::timeout;
            } else {
                r.type = { 0, 1 };
                r.value = { 20.5 + k / 2, -1.25 };
                r.cold_junction[1] = 23.5;
                if (k > 0)
                    for (size_t bit = 0; bit < 8; ++bit)
                        r.flags[bit] = bit == 4 && k >= 3 ? 1 : 0;
            }
            rows << r;
        }
        return rows;
    }
};

void tst_recorder_window::settings_are_remembered()
{
    {
        orte::recorder_window w;
        w.record->line->set(QStringLiteral("COM7"), { 19200, 'O', 2 });
        w.record->line->addresses->setText(QStringLiteral("37,40-41"));
        QString error;
        QVERIFY(w.set_broker(QStringLiteral("mqtt://orte:secret@plant:1884/line4"), {}, error));
        w.record->period->setValue(1000);
        w.record->files->set_csv_plain(true);
        w.listen->line->speed->setCurrentIndex(w.listen->line->speed->findData(115200));
        w.find->last_address->setValue(247);
        w.tabs->setCurrentIndex(2);
        w.save_settings();
    }
    orte::recorder_window w;
    w.restore_settings();
    QCOMPARE(w.record->line->port_name(), QStringLiteral("COM7"));
    QCOMPARE(w.record->line->settings().text(), std::string("19200 8O2"));
    QCOMPARE(w.record->line->addresses->text(), QStringLiteral("37,40-41"));
    // The broker is remembered, its password never.
    QCOMPARE(w.broker_url(), QStringLiteral("mqtt://orte@plant:1884/line4"));
    QCOMPARE(w.record->run->broker->prefix, QStringLiteral("line4"));
    QSettings stored;
    QFile kept(stored.fileName());
    QVERIFY(kept.open(QIODevice::ReadOnly) && !kept.readAll().contains("secret"));
    QCOMPARE(w.record->period->value(), 1000);
    QVERIFY(w.record->files->csv_plain());
    QCOMPARE(w.listen->line->baud(), 115200);
    QCOMPARE(w.listen->line->parity_code(), char(0)); // still "any"
    QCOMPARE(w.find->last_address->value(), 247);
    QCOMPARE(w.tabs->currentIndex(), 2);
}

void tst_recorder_window::unopenable_port_is_said_and_leaves_no_file_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("recording") << false;
    QTest::newRow("listening") << true;
}

void tst_recorder_window::unopenable_port_is_said_and_leaves_no_file()
{
    QFETCH(bool, listening);
    orte::recorder_window w;
    orte::line_box *line = listening ? w.listen->line : w.record->line;
    orte::files_box *files = listening ? w.listen->files : w.record->files;
    orte::run_view *run = listening ? w.listen->run : w.record->run;
#ifdef Q_OS_WIN
    line->port->setCurrentText(QStringLiteral("COM199"));
#else
    line->port->setCurrentText(dir.filePath(QStringLiteral("no-such-port")));
#endif
    files->xlsx_on->setChecked(true);
    files->csv_on->setChecked(true);
    files->xlsx_path->setText(dir.filePath(QStringLiteral("run.xlsx")));
    files->csv_path->setText(dir.filePath(QStringLiteral("run.csv")));
    (listening ? w.listen->start_button : w.record->start_button)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!(listening ? w.listen->running() : w.record->running()), 5000);
    QVERIFY2(run->message->text().startsWith(QStringLiteral("cannot open")),
             qPrintable(run->message->text()));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("run.xlsx"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("run.csv"))));
    QVERIFY((listening ? w.listen->start_button : w.record->start_button)->isEnabled());
    // The names the user gave stay for the next try.
    QCOMPARE(files->csv_path->text(), dir.filePath(QStringLiteral("run.csv")));
    // A file that exists is refused in the window's words, not the console's.
    QFile(dir.filePath(QStringLiteral("run.csv"))).open(QIODevice::WriteOnly);
    QVERIFY(!run->begin(*files));
    QVERIFY2(run->message->text().contains(QStringLiteral("it exists (choose it with «…»"))
                 && !run->message->text().contains(QStringLiteral("--")),
             qPrintable(run->message->text()));
    QFile::remove(dir.filePath(QStringLiteral("run.csv")));
}

void tst_recorder_window::fits_a_small_laptop()
{
    orte::recorder_window w;
    w.show();
    // Each page scrolls rather than grow the window past a 1024×600 screen.
    QVERIFY2(w.minimumSizeHint().width() <= 1024 && w.minimumSizeHint().height() <= 600,
             qPrintable(QStringLiteral("%1×%2")
                            .arg(w.minimumSizeHint().width())
                            .arg(w.minimumSizeHint().height())));
    // And it opens so that its title bar and frame (about 40 pixels) fit too.
    QVERIFY2(w.width() <= 1024 && w.height() <= 560,
             qPrintable(QStringLiteral("%1×%2").arg(w.width()).arg(w.height())));
}

void tst_recorder_window::search_plan_data()
{
    QTest::addColumn<QString>("speeds");
    QTest::addColumn<bool>("odd"); // the parity box ticked
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("said"); // empty: a plan, its settings below
    QTest::addColumn<QStringList>("settings");
    // "likeliest first" also searches a port typed beside the list.
    QTest::newRow("likeliest first")
        << "9600, 19200" << false << 1 << 3 << ""
        << QStringList { "9600 8N1",  "19200 8E1", "19200 8N1", "19200 8N2",
                         "19200 8E2", "9600 8N2",  "9600 8E1",  "9600 8E2" };
    QTest::newRow("not a speed") << "9600,fast" << true << 1 << 3 << "not a speed: fast"
                                 << QStringList {};
    QTest::newRow("addresses the wrong way")
        << "9600" << true << 5 << 3 << "choose at least" << QStringList {};
}

void tst_recorder_window::search_plan()
{
    QFETCH(QString, speeds);
    QFETCH(bool, odd);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, said);
    QFETCH(QStringList, settings);
    orte::find_page page;
    page.typed_port->setText(QStringLiteral(" /tmp/typed "));
    page.speeds->setText(speeds);
    page.parity[2]->setChecked(odd);
    page.first_address->setValue(first);
    page.last_address->setValue(last);
    orte::scan_plan plan;
    QCOMPARE(page.plan(plan), said.isEmpty());
    QVERIFY2(said.isEmpty() ? page.message->text().isEmpty()
                            : page.message->text().startsWith(said),
             qPrintable(page.message->text()));
    if (!said.isEmpty())
        return;
    QStringList made;
    for (const orte::line_format &s : plan.settings)
        made << QString::fromStdString(s.text());
    QCOMPARE(made, settings);
    QCOMPARE(plan.ports, (QStringList { "ttyTEST0", "/tmp/typed" }));
}

void tst_recorder_window::run_view_draws_faults_crossings_and_health()
{
    // Polls as the recording page takes them: measurement and status in turn, on a clock of
    // their own; input 1 in fault for two statuses, setpoint 1 crossed twice, then a time-out.
    orte::files_box none;
    none.xlsx_on->setChecked(false);
    none.csv_on->setChecked(false);
    orte::run_view view;
    QVERIFY(view.begin(none));
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1700000000000);
    const quint8 statuses[] = { 0x00, 0x01, 0x01, 0x00, 0x10, 0x10, 0x00, 0x00 };
    QByteArray rx(29, '\0');
    rx[1] = 4;
    rx[2] = 24;
    rx[14] = 1; // input 2 a thermocouple
    orte::reading r;
    r.measure_shown.in1_value = QStringLiteral("value 1");
    int at = 0;
    for (quint8 status : statuses) {
        r.have_measure = true;
        r.measure = rx;
        r.fault_at_measure[0] = (r.status & 0x01) != 0;
        ++r.measurements;
        view.add(1, r, false, orte::exchange_outcome::answer, t0.addMSecs(300 * at++));
        r.status = status;
        r.have_status = true;
        view.add(1, r, false, orte::exchange_outcome::answer, t0.addMSecs(300 * at++));
    }
    r.link = QStringLiteral("time-out");
    r.have_measure = false;
    view.add(1, r, false, orte::exchange_outcome::timeout, t0.addMSecs(300 * at++));
    r.link.clear();
    r.have_measure = true;
    ++r.measurements;
    view.add(1, r, false, orte::exchange_outcome::answer, t0.addMSecs(300 * at++));
    orte::trend_chart *chart = view.chart;
    QCOMPARE(chart->pieces(0), 3); // broken by the fault and by the time-out
    QCOMPARE(chart->pieces(1), 2);
    const qint64 ms0 = t0.toMSecsSinceEpoch();
    QVERIFY(chart->in_fault_span(0, ms0 + 900));
    QVERIFY(!chart->in_fault_span(0, ms0 + 3000));
    QVERIFY(chart->in_outage(ms0 + 4800));
    QVERIFY(!chart->in_outage(ms0 + 5200));
    QCOMPARE(chart->marked(), 2); // up and down again
    // The cursor reads every line and its state.
    QCOMPARE(chart->readout(ms0 + 100).mid(1),
             (QStringList { "Input 1: 0.000", "Input 2: 0.000", "Cold junction 2: 0.000" }));
    QCOMPARE(chart->readout(ms0 + 1000).mid(1),
             (QStringList { "Input 1: fault", "Input 2: 0.000", "Cold junction 2: 0.000" }));
    QCOMPARE(chart->readout(ms0 + 4900).mid(1),
             (QStringList { "Input 1: no link", "Input 2: no link" }));
    // Markers: two give their difference; Ctrl+click near one takes it away.
    chart->toggle_marker(ms0 + 100, 50);
    chart->toggle_marker(ms0 + 3100, 50);
    QCOMPARE(chart->marker_lines().size(), 3);
    QVERIFY2(chart->marker_lines().constLast().contains(QStringLiteral("3.000 s")),
             qPrintable(chart->marker_lines().constLast()));
    chart->toggle_marker(ms0 + 3120, 50);
    QCOMPARE(chart->markers(), 1);
    // A failed exchange leaves the last values in the side column, its text below them.
    r.link = QStringLiteral("time-out");
    r.have_measure = false;
    view.add(1, r, false, orte::exchange_outcome::timeout, t0.addMSecs(300 * at++));
    view.show_texts();
    QVERIFY2(view.health->text().contains(QStringLiteral("time-outs: 2")),
             qPrintable(view.health->text()));
    QVERIFY(view.values->text().endsWith(QStringLiteral("time-out")));
    QVERIFY2(view.values->text().startsWith(QStringLiteral("value 1\n")),
             qPrintable(view.values->text()));
    QVERIFY(view.finish(orte::run_figures {}));
    QCOMPARE(view.where->text(), QStringLiteral("Nothing was recorded."));
}

void tst_recorder_window::recordings_go_to_the_documents_folder()
{
#ifndef Q_OS_WIN
    // The documents folder of a home of the test's own.
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.config"))));
#endif
    orte::files_box box;
    box.propose_names();
    static const QRegularExpression proposed(QString::fromUtf8(
        "ОРТЕ-473[/\\\\]orte-\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(-\\d+)?\\.(xlsx|csv)$"));
    for (const QLineEdit *path : { box.xlsx_path, box.csv_path })
        QVERIFY2(proposed.match(path->text()).hasMatch(), qPrintable(path->text()));
    const QString folder = QFileInfo(box.xlsx_name()).absolutePath();
    QDir(folder).removeRecursively();
    // The folder is made by the first recording into it; the page says where the files are.
    orte::run_view view;
    QVERIFY(view.begin(box));
    orte::reading r;
    r.have_status = true;
    view.add(1, r, false, orte::exchange_outcome::answer, QDateTime::currentDateTime());
    QVERIFY(view.finish(orte::run_figures {}));
    QVERIFY(QFileInfo::exists(box.xlsx_name()) && QFileInfo::exists(box.csv_name()));
    QVERIFY2(view.where->text().contains(QDir::toNativeSeparators(box.xlsx_name())),
             qPrintable(view.where->text()));
    QVERIFY(!view.open_folder->isHidden());
    // Files written at the names: the next run gets new ones. Names the user typed, where no
    // file was written (a start that failed): kept.
    const QString written = box.csv_path->text();
    box.after_run();
    QVERIFY(box.csv_path->text() != written);
    QVERIFY(!QFileInfo::exists(box.csv_name()) && !QFileInfo::exists(box.xlsx_name()));
    const QString typed = dir.filePath(QStringLiteral("typed.csv"));
    box.csv_path->setText(typed);
    box.refresh_proposal();
    box.after_run();
    QCOMPARE(box.csv_path->text(), typed);
    QDir(folder).removeRecursively();
}

void tst_recorder_window::opens_each_file_kind_data()
{
    QTest::addColumn<QString>("kind"); // xlsx, csv ";" ",", csv "," ".", plain, or damaged
    QTest::addColumn<QString>("said"); // empty: opened
    QTest::newRow("workbook") << "xlsx"
                              << "";
    // Opened and saved again by a spreadsheet program: shared strings, its own layout.
    QTest::newRow("workbook saved again by openpyxl") << "resaved"
                                                      << "";
    QTest::newRow("CSV of a Russian spreadsheet") << "ru"
                                                  << "";
    QTest::newRow("CSV of an English spreadsheet") << "en"
                                                   << "";
    QTest::newRow("plain CSV") << "plain"
                               << "";
    QTest::newRow("a workbook cut short") << "cut"
                                          << "not a recording";
    QTest::newRow("another program's CSV") << "other"
                                           << "not a recording";
    QTest::newRow("a row that is not ours") << "bad row"
                                            << "not a row";
    QTest::newRow("a workbook of several converters") << "xlsx several"
                                                      << "holds several converters";
    QTest::newRow("a CSV of several converters") << "plain several"
                                                 << "holds several converters";
}

void tst_recorder_window::opens_each_file_kind()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QVector<orte::poll_record> rows = run_rows();
    const bool several = kind.endsWith(QLatin1String(" several"));
    if (several)
        for (int k = 0; k < rows.size(); ++k)
            rows[k].address = k % 2 ? 5 : 1;
    const bool workbook
        = kind == "xlsx" || kind == "cut" || kind == "resaved" || kind == "xlsx several";
    const QString file = dir.filePath(kind + (workbook ? ".xlsx" : ".csv"));
    if (workbook) {
        orte::workbook_writer book(file, dir.path(), orte::sheet_rows, several);
        QVector<orte::run_figures> runs(several ? 2 : 1);
        for (orte::run_figures &run : runs) {
            run.model_code = 473;
            run.serial = 123456;
            run.address = &run == &runs[0] ? 1 : 5;
        }
        for (const orte::poll_record &r : rows) {
            book.add(r);
            runs[r.address == 5 ? 1 : 0].add(r);
        }
        QString error;
        QVERIFY2(book.finish(runs, error), qPrintable(error));
        if (kind == "cut")
            QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));
        if (kind == "resaved") {
#ifdef Q_OS_WIN
            QSKIP("openpyxl is a Linux test tool here");
#else
            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"),
                         { QStringLiteral("-c"),
                           QStringLiteral("import openpyxl, sys; "
                                          "openpyxl.load_workbook(sys.argv[1]).save(sys.argv[1])"),
                           file });
            QVERIFY(python.waitForFinished(60000));
            QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
                     python.readAllStandardError().constData());
#endif
        }
    } else {
        orte::csv_format format = kind == "ru" ? orte::spreadsheet_format(QLocale::Russian)
            : kind == "en"                     ? orte::spreadsheet_format(QLocale::English)
                                               : orte::plain_format();
        format.address_column = several;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(orte::csv_preamble(format));
        f.write((kind == "other" ? QStringLiteral("a,b,c") : orte::csv_header(format)).toUtf8()
                + "\r\n");
        for (const orte::poll_record &r : rows)
            f.write((kind == "bad row" && f.pos() > 300 ? QStringLiteral("2023-11-14 x")
                                                        : orte::csv_row(format, r))
                        .toUtf8()
                    + "\r\n");
    }
    orte::recorder_window w;
    // Something opened before: a file that fails leaves it as it was.
    orte::trend_chart *chart = w.opened_run->chart;
    chart->add(1, { 5.0, std::nullopt }, {});
    QString error;
    QCOMPARE(w.open_file(file, true, &error), said.isEmpty());
    if (!said.isEmpty()) {
        QVERIFY2(error.contains(said), qPrintable(error));
        QCOMPARE(int(chart->values(0)), 1);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(w.tabs->currentIndex(), 3);
    const qint64 ms0 = rows[0].at.toMSecsSinceEpoch();
    QCOMPARE(chart->first(), ms0);
    QCOMPARE(chart->readout(ms0 + 650).mid(1),
             (QStringList { "Input 1: 21.500", "Input 2: -1.250", "Cold junction 2: 23.500" }));
    QVERIFY(chart->in_outage(ms0 + 1250));
    QCOMPARE(chart->pieces(0), 2);
    QCOMPARE(chart->marked(), 1);
    // Each measurement counted once, though its status row repeats it.
    const orte::run_figures &run = w.opened_run->figures();
    QCOMPARE(run.polls, 7);
    QCOMPARE(run.timeouts, 1);
    QCOMPARE(run.inputs[0].value(0).count, 4);
    if (kind == "xlsx" || kind == "resaved")
        QCOMPARE(run.serial.value_or(0), 123456u);
}

void tst_recorder_window::times_keep_their_offset_across_a_clock_change()
{
#ifdef Q_OS_WIN
    QSKIP("the test sets the time zone through TZ, as POSIX systems read it");
#else
    // Berlin's clocks went from 02:00 to 03:00 on 26 March 2023: a second apart on the wall.
    const QByteArray was = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QString file = dir.filePath(QStringLiteral("clock change.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(orte::csv_header(orte::plain_format()).toUtf8() + "\n");
        for (const char *at : { "2023-03-26T01:59:59.000", "2023-03-26T03:00:00.000" })
            f.write(QByteArray(at) + ",0,1.5,,,,,,,,,,,,,\"\"\n");
    }
    QVector<QDateTime> times;
    orte::run_figures about;
    QString error;
    const bool read = orte::read_recording(
        file, [&times](const orte::poll_record &r) { times << r.at; }, about, error);
    qputenv("TZ", was);
    tzset();
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(times.size(), 2);
    QCOMPARE(times[0].offsetFromUtc(), 3600);
    QCOMPARE(times[1].offsetFromUtc(), 7200);
    QCOMPARE(times[1].toMSecsSinceEpoch() - times[0].toMSecsSinceEpoch(), qint64(1000));
    QCOMPARE(times[1].toString(QStringLiteral("HH:mm:ss")), QStringLiteral("03:00:00"));
#endif
}

void tst_recorder_window::mouse_zooms_and_a_double_click_returns()
{
    orte::trend_chart chart;
    chart.resize(800, 400);
    chart.show();
    for (int k = 0; k <= 600; ++k)
        chart.add(1700000000000 + 1000 * k, { double(k % 50), std::nullopt }, {});
    chart.redraw();
    QCoreApplication::processEvents(); // the chart's layout, as it settles once shown
    const QRectF plot = chart.chart()->plotArea();
    const int y = int(plot.center().y());
    const qint64 from = chart.ms_at(plot.left() + plot.width() / 4);
    const qint64 to = chart.ms_at(plot.left() + plot.width() / 2);
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {},
                      QPoint(int(plot.left() + plot.width() / 4), y - 20));
    QTest::mouseMove(chart.viewport(), QPoint(int(plot.left() + plot.width() / 2), y + 20));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {},
                        QPoint(int(plot.left() + plot.width() / 2), y + 20));
    QVERIFY(!chart.view().following());
    QVERIFY2(std::abs(chart.span().from - from) < 2000 && std::abs(chart.span().to - to) < 2000,
             qPrintable(
                 QStringLiteral("%1 %2").arg(chart.span().from - from).arg(chart.span().to - to)));
    QVERIFY(chart.view().values(0).has_value());
    QTest::mouseDClick(chart.viewport(), Qt::LeftButton, {}, QPoint(int(plot.center().x()), y));
    QVERIFY(chart.view().following());
    QCOMPARE(chart.span().from <= chart.first() && chart.span().to >= chart.last(), true);
}

QTEST_MAIN(tst_recorder_window)
#include "tst_recorder_window.moc"
