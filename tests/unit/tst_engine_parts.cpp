// What the engines decide without a port: a poll's reply taken into what the line shows, what
// listen says of the requests it hears and of the parities it cannot tell apart, its bus
// figures, and how long the search's first pass waits.

#include "bytes.h"
#include "engine/exchange.h"
#include "engine/listen_engine.h"
#include "engine/listen_search.h"
#include "engine/mqtt.h"
#include "engine/recording.h"
#include "link/diag_texts.h"
#include "link/endpoint.h"
#include "link/link_timing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// A measurement: input 1 a resistance thermometer at 23.450, input 2 a thermocouple.
orte::exchange_result measurement()
{
    orte::exchange_result r;
    r.heard = r.frame = true;
    r.kind = orte::reply_kind::measure;
    // Registers: the values' whole parts and thousandths, the types, the cold junctions.
    r.bytes = with_reference_crc(hex_bytes("01 04 18 00 17 01 C2 01 F4 00 64 00 00 00 01 "
                                           "00 00 00 EB 00 00 00 00 00 00 00 00"));
    return r;
}

// A frame that answers with a reply of another kind than a poll's.
orte::exchange_result identification()
{
    orte::exchange_result r;
    r.heard = r.frame = true;
    r.kind = orte::reply_kind::ident;
    r.bytes = with_reference_crc(hex_bytes("01 04 0A 00 DC 02 00 00 01 00 01 E2 40"));
    return r;
}

orte::exchange_result status(const char *byte)
{
    orte::exchange_result r;
    r.heard = r.frame = true;
    r.kind = orte::reply_kind::status;
    r.bytes = with_reference_crc(hex_bytes("01 01 01") + hex_bytes(byte));
    return r;
}
} // namespace

class tst_engine_parts : public QObject
{
    Q_OBJECT

private slots:
    void a_poll_shows_what_the_monitor_would_data();
    void a_poll_shows_what_the_monitor_would();
    void summaries_per_sensor_type_data();
    void summaries_per_sensor_type();
    void the_search_goes_where_the_evidence_points_data();
    void the_search_goes_where_the_evidence_points();
    void a_trial_ends_on_what_it_heard_data();
    void a_trial_ends_on_what_it_heard();
    void what_listen_says_of_a_request_data();
    void what_listen_says_of_a_request();
    void bus_figures_stay_bounded();
    void first_pass_waits_data();
    void first_pass_waits();
    void names_of_the_plant_data();
    void names_of_the_plant();
    void a_poll_as_the_broker_gets_it();
};

void tst_engine_parts::a_poll_shows_what_the_monitor_would_data()
{
    // m: measurement, s1: status 01, s0: status 00, t: time-out, i: an identification reply
    QTest::addColumn<QString>("polls");
    QTest::addColumn<QString>("in1"); // what input 1's line holds; empty: nothing shown
    QTest::addColumn<int>("measurements");
    QTest::addColumn<QString>("link");
    QTest::newRow("a value") << "m"
                             << "23.45" << 1 << "";
    // As on the monitor's page: the fault shows from the measurement after the status.
    QTest::newRow("a fault, then the next measurement") << "m s1 m"
                                                        << "Ошибка" << 2 << "";
    QTest::newRow("a fault not yet measured") << "m s1"
                                              << "23.45" << 1 << "";
    QTest::newRow("a time-out shows nothing but the link")
        << "m s0 t"
        << "" << 1 << QString::fromUtf8(orte::diag_timeout);
    QTest::newRow("a frame with neither values nor status says so")
        << "m s0 i"
        << "" << 1 << QString::fromUtf8(orte::diag_unexpected);
}

void tst_engine_parts::a_poll_shows_what_the_monitor_would()
{
    QFETCH(QString, polls);
    QFETCH(QString, in1);
    QFETCH(int, measurements);
    QFETCH(QString, link);
    orte::reading r;
    orte::fault_flags faults;
    for (const QString &poll : polls.split(' '))
        orte::take_poll(poll == "m"       ? measurement()
                            : poll == "t" ? orte::exchange_result {}
                            : poll == "i" ? identification()
                                          : status(poll == "s1" ? "01" : "00"),
                        false, r, faults);
    QCOMPARE(r.have_measure, !in1.isEmpty());
    if (!in1.isEmpty())
        QVERIFY2(r.measure_shown.in1_value.contains(in1), qPrintable(r.measure_shown.in1_value));
    QCOMPARE(r.measurements, measurements);
    QCOMPARE(r.link, link);
}

void tst_engine_parts::summaries_per_sensor_type_data()
{
    QTest::addColumn<QString>("values"); // type:value of input 1, poll by poll
    QTest::addColumn<QStringList>("lines");
    // Summed as doubles, three times -12.345 gives a mean of -12.34500000000002.
    QTest::newRow("one type: the exact mean")
        << "0:-12.345 0:-12.345 0:-12.345"
        << QStringList { "Input 1: minimum -12.345, maximum -12.345, mean -12.345 (3 values)" };
    QTest::newRow("a type change starts a new summary")
        << "3:3.25 3:4.75 2:1234.567 2:1234.568"
        << QStringList { "Input 1 (voltage, mV): minimum 3.25, maximum 4.75, mean 4 (2 values)",
                         "Input 1 (resistance, Ohm): minimum 1234.567, maximum 1234.568, "
                         "mean 1234.568 (2 values)" };
    // "@N": the values of measurement N; a status poll's row repeats them.
    QTest::newRow("a measurement repeated by a status row: counted once")
        << "0:23.45@1 0:23.45@1 0:24.45@2 0:24.45@2"
        << QStringList { "Input 1: minimum 23.45, maximum 24.45, mean 23.95 (2 values)" };
    QTest::newRow("a mean to the values' thousandths")
        << "0:1 0:1 0:1.001"
        << QStringList { "Input 1: minimum 1, maximum 1.001, mean 1 (3 values)" };
    QTest::newRow("a day at 300 ms of 0.001")
        << "288000x0:0.001"
        << QStringList { "Input 1: minimum 0.001, maximum "
                         "0.001, mean 0.001 (288000 values)" };
}

void tst_engine_parts::summaries_per_sensor_type()
{
    QFETCH(QString, values);
    QFETCH(QStringList, lines);
    orte::run_figures run;
    for (QString v : values.split(' ')) {
        const int times = v.contains('x') ? v.section('x', 0, 0).toInt() : 1;
        v = v.section('x', -1);
        orte::poll_record r;
        r.type[0] = v.section(':', 0, 0).toInt();
        r.value[0] = v.section(':', 1).section('@', 0, 0).toDouble();
        r.measurement = v.section('@', 1).toInt();
        for (int i = 0; i < times; ++i)
            run.add(r);
    }
    QCOMPARE(orte::summary_lines(1, run.inputs[0]), lines);
}

namespace {
// A trial at `settings` that heard: "c" two clean frames, "g" garbage, "sNNNN" bytes in bursts
// at NNNN baud, "-" nothing.
orte::listen_trial trial(const orte::line_format &settings, const QString &heard)
{
    orte::listen_trial t;
    t.settings = settings;
    if (heard == QLatin1String("c")) {
        t.frames = 2;
        t.frame_bytes = 37; // a request and the measurement's reply
        t.first_byte = 0;
        t.last_byte = 40;
    } else if (heard == QLatin1String("g")) {
        t.noise_bytes = 40;
        t.first_byte = 0;
        t.last_byte = 40;
    } else if (heard.startsWith(QLatin1Char('s'))) {
        // 20 characters within bursts, at 11 bits each.
        t.noise_bytes = 20;
        t.burst_bytes = 20;
        t.burst_ms = 20 * 11 * 1000.0 / heard.mid(1).toInt();
    }
    return t;
}

QString said(const orte::line_format &f)
{
    return QString::number(f.baud) + QLatin1Char(f.parity);
}
} // namespace

void tst_engine_parts::the_search_goes_where_the_evidence_points_data()
{
    QTest::addColumn<QString>("speeds");
    QTest::addColumn<QString>("heard"); // trial by trial, as trial() reads it
    QTest::addColumn<QString>(
        "tried"); // then "= speed parities", "reopen" where the last was not clean
    QTest::newRow("clean at once: every parity reads alike") << "9600,19200"
                                                             << "c c c"
                                                             << "9600N 9600E 9600O = 9600 NEO";
    QTest::newRow("the second speed; the other parities garbled")
        << "9600,19200"
        << "g c g g"
        << "9600N 19200N 19200E 19200O = 19200 N reopen";
    QTest::newRow("a slower line heard at 9600: 1200 next, not the list's order")
        << "9600,19200,115200,1200"
        << "s1200 c c c"
        << "9600N 1200N 1200E 1200O = 1200 NEO";
    QTest::newRow("nothing reads at none: even, from the first speed")
        << "9600,19200"
        << "g g c c c"
        << "9600N 19200N 9600E 9600N 9600O = 9600 ENO";
}

void tst_engine_parts::the_search_goes_where_the_evidence_points()
{
    QFETCH(QString, speeds);
    QFETCH(QString, heard);
    QFETCH(QString, tried);
    QVector<int> bauds;
    for (const QString &b : speeds.split(','))
        bauds << b.toInt();
    orte::settings_search search(bauds, QStringLiteral("NEO"), 1);
    orte::settings_search::step step = search.begin();
    QStringList seen;
    for (const QString &h : heard.split(' ')) {
        QVERIFY(!step.found);
        seen << said(step.settings);
        step = search.judged(trial(step.settings, h));
    }
    QVERIFY(step.found);
    seen << QStringLiteral("= %1 %2%3")
                .arg(search.found().baud)
                .arg(search.parities())
                .arg(step.at_clean_setting ? "" : " reopen");
    QCOMPARE(seen.join(' '), tried);
}

void tst_engine_parts::a_trial_ends_on_what_it_heard_data()
{
    QTest::addColumn<QString>("heard");
    QTest::addColumn<double>("now"); // ms; the trial started at 0, its bytes from 0 to 40
    QTest::addColumn<bool>("traffic_known");
    QTest::addColumn<int>("held"); // bytes of a frame in progress
    QTest::addColumn<bool>("over");
    QTest::newRow("silence before any traffic: a minute, not over")
        << "-" << 60000.0 << false << 0 << false;
    QTest::newRow("silence once traffic was heard elsewhere: over after its bound")
        << "-" << 1300.0 << true << 0 << true;
    QTest::newRow("two frames, then a frame gap's silence: judged")
        << "c" << 85.0 << true << 0 << true;
    QTest::newRow("two frames, a frame in progress") << "c" << 85.0 << true << 5 << false;
    QTest::newRow("two frames, too soon for a silence") << "c" << 50.0 << true << 0 << false;
    QTest::newRow("garbage: at once") << "g" << 41.0 << false << 0 << true;
    QTest::newRow("bytes, neither frames nor garbage, within its bound")
        << "s9600" << 1000.0 << true << 0 << false;
}

void tst_engine_parts::a_trial_ends_on_what_it_heard()
{
    QFETCH(QString, heard);
    QFETCH(double, now);
    QFETCH(bool, traffic_known);
    QFETCH(int, held);
    QFETCH(bool, over);
    orte::listen_trial t = trial({ 9600, 'N', 1 }, heard);
    if (heard.startsWith('s')) {
        t.first_byte = 0;
        t.last_byte = 40;
    }
    QCOMPARE(orte::settings_search::trial_over(t, now, 0, traffic_known, held), over);
}

void tst_engine_parts::what_listen_says_of_a_request_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("write");
    QTest::newRow("read input registers")
        << hex_bytes("01 04 00 00 00 0C") << "address 1, function 04, start 0, count 12"
        << "";
    QTest::newRow("write a coil") << hex_bytes("05 05 00 03 FF 00")
                                  << "address 5, function 05, write coil 3"
                                  << "writes coil 3: on";
    QTest::newRow("write registers") << hex_bytes("02 10 00 0A 00 02 04 00 01 00 02")
                                     << "address 2, function 10, write from 10, count 2"
                                     << "writes 2 registers from 10";
    QTest::newRow("device identification")
        << hex_bytes("01 2B 0E 01 00") << "address 1, function 2b/0e, device identification"
        << "";
    QTest::newRow("a function of its own") << hex_bytes("07 41 00") << "address 7, function 41"
                                           << "";
}

void tst_engine_parts::what_listen_says_of_a_request()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, said);
    QFETCH(QString, write);
    QCOMPARE(orte::request_text(request), said);
    QCOMPARE(orte::write_text(request), write);
}

void tst_engine_parts::bus_figures_stay_bounded()
{
    // Kinds past the 64 kept by name are counted together, however many a master reads.
    orte::bus_figures f;
    for (int i = 0; i < 70; ++i)
        f.count_request(QString::number(i));
    f.count_request(QStringLiteral("0"));
    QCOMPARE(int(f.requests.size()), 64);
    QCOMPARE(f.other_requests, 6);
    QCOMPARE(f.requests[QStringLiteral("0")], 2);
    QCOMPARE(f.request_count, 71);
    for (double ms : { 1.0, 2.0, 3.0, 100.0, 5000.0 })
        f.latency.add(ms);
    QCOMPARE(f.latency.median(), 3.0);
    QCOMPARE(f.latency.longest, 5000.0); // beyond the histogram, kept as it was
    QCOMPARE(orte::parity_text(QStringLiteral("E")), QStringLiteral("parity even"));
    QCOMPARE(orte::parity_text(QStringLiteral("NEO")),
             QStringLiteral("parity none, even or odd (the adapter does not report parity "
                            "errors)"));
}

void tst_engine_parts::first_pass_waits_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("ms");
    // The 8-byte request and 3.5 characters on the wire, then the 20 ms margin.
    QTest::newRow("9600 8N1") << 9600 << 'N' << 32;
    QTest::newRow("1200 8E1") << 1200 << 'E' << 126;
    QTest::newRow("115200 8N1") << 115200 << 'N' << 21;
}

void tst_engine_parts::first_pass_waits()
{
    QFETCH(int, baud);
    QFETCH(char, parity);
    QFETCH(int, ms);
    const orte::line_format f { baud, parity, 1 };
    QCOMPARE(orte::first_byte_window_ms(f, 8), ms);
    QVERIFY(ms < orte::reply_window_ms(f));
}

// Where a port, a broker and a rotated file lead: each row names what is given and what it
// becomes (empty: refused).
void tst_engine_parts::names_of_the_plant_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("taken");
    QTest::newRow("tcp:// defaults to 502") << "tcp://gw"
                                            << "tcp gw 502";
    QTest::newRow("rtu+tcp:// with its port") << "RTU+TCP://10.0.0.5:4001"
                                              << "rtu 10.0.0.5 4001";
    QTest::newRow("rtu+tcp:// without a port") << "rtu+tcp://gw"
                                               << "";
    QTest::newRow("a path after the host") << "tcp://gw/x"
                                           << "";
    QTest::newRow("a serial port") << "/dev/ttyUSB0"
                                   << "serial";
    QTest::newRow("mqtt with a user, the password unsaid")
        << "mqtt://ops:s3cret@broker:1884/plant/line1/"
        << "mqtt://ops@broker:1884/plant/line1";
    QTest::newRow("mqtt without a prefix") << "mqtt://broker"
                                           << "";
    QTest::newRow("mqtt with a wildcard") << "mqtt://broker/a/#"
                                          << "";
    QTest::newRow("rotated daily") << "rotate d run.csv"
                                   << "run-2026-03-29.csv";
    QTest::newRow("rotated hourly, no suffix") << "rotate h /x/run"
                                               << "/x/run-2026-03-29-02";
}

void tst_engine_parts::names_of_the_plant()
{
    QFETCH(QString, given);
    QFETCH(QString, taken);
    QString error;
    QString got;
    if (given.startsWith(QLatin1String("rotate"))) {
        const QDateTime at(QDate(2026, 3, 29), QTime(2, 30));
        const orte::rotation r
            = given[7] == QLatin1Char('d') ? orte::rotation::daily : orte::rotation::hourly;
        got = orte::rotated_name(given.mid(9), r, at);
        QCOMPARE(orte::period_start(r, at).time().hour(), r == orte::rotation::daily ? 0 : 2);
    } else if (given.startsWith(QLatin1String("mqtt"))) {
        orte::mqtt_target t;
        if (orte::parse_mqtt_url(given, t, error)) {
            got = orte::mqtt_shown(t);
            QVERIFY(t.password.isEmpty() || t.password == QLatin1String("s3cret"));
        }
        QVERIFY(!error.contains(QLatin1String("s3cret")));
    } else {
        orte::endpoint e;
        if (orte::parse_endpoint(given, e, error))
            got = e.kind == orte::transport::serial
                ? QStringLiteral("serial")
                : QStringLiteral("%1 %2 %3")
                      .arg(e.kind == orte::transport::modbus_tcp ? "tcp" : "rtu", e.host)
                      .arg(e.port);
    }
    QCOMPARE(got, taken);
}

// A poll's JSON: numbers as numbers, what was not received as null, the time with its offset;
// and Modbus TCP's header carries the request and brings back the reply as the RTU frame.
void tst_engine_parts::a_poll_as_the_broker_gets_it()
{
    orte::poll_record r;
    r.at
        = QDateTime::fromString(QStringLiteral("2026-12-09T14:30:01.123+03:00"), Qt::ISODateWithMs);
    r.type = { 0, 3 };
    r.value[0] = 23.45;
    r.flags = { 1, 0, 0, 0, 1, 0, 0, 0 };
    const QJsonObject o
        = QJsonDocument::fromJson(orte::state_json(r, QStringLiteral("COM3"), 5, false)).object();
    QCOMPARE(o[QStringLiteral("time")].toString(), QStringLiteral("2026-12-09T14:30:01.123+03:00"));
    const QJsonArray inputs = o[QStringLiteral("inputs")].toArray();
    QCOMPARE(inputs[0].toObject()[QStringLiteral("value")].toDouble(), 23.45);
    QCOMPARE(inputs[0].toObject()[QStringLiteral("fault")].toBool(), true);
    QVERIFY(inputs[1].toObject()[QStringLiteral("value")].isNull());
    QCOMPARE(inputs[1].toObject()[QStringLiteral("unit")].toString(), QStringLiteral("mV"));
    QCOMPARE(o[QStringLiteral("setpoints")].toObject()[QStringLiteral("in1_above_sp1")].toBool(),
             true);
    QCOMPARE(o[QStringLiteral("link")].toObject()[QStringLiteral("outcome")].toString(),
             QStringLiteral("ok"));

    const QByteArray request = with_reference_crc(hex_bytes("05 04 00 00 00 0C"));
    QCOMPARE(orte::mbap_request(reinterpret_cast<const quint8 *>(request.constData()), 8, 0x0102),
             hex_bytes("01 02 00 00 00 06 05 04 00 00 00 0C"));
    // A reply in two pieces, then a header that is not Modbus TCP.
    QByteArray buffer = hex_bytes("01 02 00 00 00 03 05");
    QByteArray rtu, spoiled;
    quint16 id = 0;
    QVERIFY(!orte::mbap_take(buffer, rtu, id, spoiled));
    buffer += hex_bytes("84 02");
    QVERIFY(orte::mbap_take(buffer, rtu, id, spoiled));
    QCOMPARE(id, quint16(0x0102));
    QCOMPARE(rtu, with_reference_crc(hex_bytes("05 84 02")));
    buffer = hex_bytes("01 02 00 07 00 03 05 84 02");
    QVERIFY(!orte::mbap_take(buffer, rtu, id, spoiled));
    QCOMPARE(spoiled.size(), 9);
}

QTEST_APPLESS_MAIN(tst_engine_parts)
#include "tst_engine_parts.moc"
