// Reading a caster's answer without a socket: chunked bodies, the kinds of answers casters give,
// where the table ends, and the faults as the window names them.
#include "core/caster/chunked_body.h"
#include "srctblbrows/table_answer.h"

#include <QTest>

using srctbl::AnswerKind;
using srctbl::Fault;
using srctbl::TableAnswer;

// Exercises the source-table reader through three entry points: the chunk decoder on its own,
// classifyAnswer on the first bytes of an answer, and TableAnswer fed piece by piece through the
// read helper. faultText and worthVersion1Request are then checked on the results. Each
// data-driven slot gets its rows from its _data twin, and most slots repeat every row at several
// piece sizes so that no result depends on where the bytes are split. These declarations let
// AnswerKind, Fault and BodyFraming be used as QTest columns and with QFETCH.
Q_DECLARE_METATYPE(AnswerKind)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(srctbl::BodyFraming)

namespace {

// The answer fed in pieces of `step` bytes, then the end of the connection when `ended`.
TableAnswer read(QByteArray const &bytes, std::size_t step, bool ended = true,
                 std::uint64_t limit = srctbl::kMaxAnswerBytes) {
  // The limit caps how many bytes the answer accepts; it defaults to kMaxAnswerBytes, and limit()
  // passes smaller ones.
  TableAnswer answer(limit);
  std::string_view view(bytes.constData(), std::size_t(bytes.size()));
  // step must be at least 1, or at never advances; substr clamps the last piece, so a step larger
  // than the input feeds everything in one call.
  for (std::size_t at = 0; at < view.size(); at += step)
    answer.feed(view.substr(at, step));
  // Leaving ended false models a caster that keeps the connection open, so only the bytes
  // themselves can make the answer complete.
  if (ended)
    answer.end();
  return answer;
}

} // namespace

// QTest runs each private slot as a test, and a slot with a _data twin runs once per row added
// there.
class TestTableAnswer : public QObject {
  Q_OBJECT

private slots:
  void chunkedBody_data();
  void chunkedBody();
  void classify_data();
  void classify();
  void answers_data();
  void answers();
  void completeWithoutTheConnectionsEnd_data();
  void completeWithoutTheConnectionsEnd();
  void limit();
  void faultTexts_data();
  void faultTexts();
  void secondTry();
};

void TestTableAnswer::chunkedBody_data() {
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QByteArray>("expectedBody");
  QTest::addColumn<bool>("finished");
  QTest::addColumn<bool>("broken");
  // Each row gives the raw input, the body it must decode to, and whether the decoder reports
  // finished or broken after the last byte.
  QTest::newRow("two chunks") << QByteArray("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n") << QByteArray("hello world")
                              << true << false;
  // Sizes are hex: a is 10 bytes and B is 11, so the body is 21 bytes, and an upper-case digit
  // decodes too.
  QTest::newRow("hex sizes, either case") << QByteArray("a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n")
                                          << QByteArray("0123456789abcdefghijk") << true << false;
  // Text after ';' on a size line is skipped, and trailer lines after the zero chunk never reach
  // the body.
  QTest::newRow("extensions and trailers")
      << QByteArray("3;name=value\r\nabc\r\n0 ; last\r\nTrailer: x\r\n\r\n") << QByteArray("abc") << true << false;
  QTest::newRow("LF only") << QByteArray("3\nabc\n0\n") << QByteArray("abc") << true << false;
  // The four data bytes happen to be CR LF pairs; they must be taken by count, not read as line
  // ends.
  QTest::newRow("CR LF inside the data") << QByteArray("4\r\n\r\n\r\n\r\n0\r\n") << QByteArray("\r\n\r\n") << true
                                         << false;
  // Partial data reaches the body before its chunk is closed.
  QTest::newRow("not finished") << QByteArray("5\r\nhel") << QByteArray("hel") << false << false;
  QTest::newRow("size not hex") << QByteArray("zz\r\nabc") << QByteArray() << false << true;
  QTest::newRow("garbage after the size") << QByteArray("5x\r\nhello\r\n") << QByteArray() << false << true;
  // Size 2 takes ab, then c sits where a line end belongs, so decoding breaks while the two bytes
  // already passed stay in the body.
  QTest::newRow("data longer than its size") << QByteArray("2\r\nabc\r\n") << QByteArray("ab") << false << true;
  // Hex 1000000000000000 is 2^60, so the size line alone breaks the decoding before any data
  // arrives.
  QTest::newRow("size past any table") << QByteArray("1000000000000000\r\n") << QByteArray() << false << true;
  // After the zero chunk and its blank line the decoder stays finished and adds nothing more.
  QTest::newRow("ignores what follows the end")
      << QByteArray("1\r\na\r\n0\r\n\r\n5\r\nhello\r\n") << QByteArray("a") << true << false;
}

void TestTableAnswer::chunkedBody() {
  QFETCH(QByteArray, expectedBody);
  QFETCH(bool, finished);
  QFETCH(bool, broken);
  QFETCH(QByteArray, input);
  // Whatever the pieces, the same body.
  for (std::size_t step :
       {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(input.size() + 1)}) {
    caster::ChunkedBody chunks;
    std::string body;
    for (qsizetype at = 0; at < input.size(); at += qsizetype(step))
      chunks.feed(std::string_view(input.constData() + at,
                                   std::size_t(std::min<qsizetype>(qsizetype(step), input.size() - at))),
                  body);
    QCOMPARE(QByteArray::fromStdString(body), expectedBody);
    QCOMPARE(chunks.finished(), finished);
    QCOMPARE(chunks.broken(), broken);
  }
}

void TestTableAnswer::classify_data() {
  QTest::addColumn<QByteArray>("start");
  QTest::addColumn<bool>("ended");
  QTest::addColumn<AnswerKind>("kind");
  QTest::addColumn<srctbl::BodyFraming>("framing");
  QTest::addColumn<QString>("detail");
  using F = srctbl::BodyFraming;
  // Each row pairs the first bytes of an answer, and whether the connection has ended, with the
  // kind, framing and detail classifyAnswer must report.
  QTest::newRow("NTRIP 2, chunked") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\n"
                                                  "Transfer-Encoding: chunked\r\n\r\n")
                                    << false << AnswerKind::HttpTable << F::Chunked << "";
  // Header names and the media type match regardless of case, and parameters after ';' do not
  // matter.
  QTest::newRow("NTRIP 2, length, header case")
      << QByteArray("HTTP/1.0 200 OK\r\ncontent-type: Text/Plain; charset=x\r\n"
                    "CONTENT-LENGTH: 12\r\n\r\n")
      << false << AnswerKind::HttpTable << F::ContentLength << "";
  // With neither a length nor chunking, the body runs until the connection ends.
  QTest::newRow("HTTP without a type, to the end")
      << QByteArray("HTTP/1.1 200 OK\n\n") << false << AnswerKind::HttpTable << F::UntilEnd << "";
  // These unfinished headers are Incomplete while more may come; the next row shows the same bytes
  // become CutShort once the connection has ended.
  QTest::newRow("headers not complete") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\n") << false
                                        << AnswerKind::Incomplete << F::UntilEnd << "";
  QTest::newRow("headers cut by the end") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\n") << true
                                          << AnswerKind::CutShort << F::UntilEnd << "";
  QTest::newRow("NTRIP 1") << QByteArray("SOURCETABLE 200 OK\r\nServer: NTRIP Caster\r\nContent-Length: 5\r\n\r\n")
                           << false << AnswerKind::Version1Table << F::ContentLength << "";
  // A version 1 status line followed directly by records, with no blank line, is still a table,
  // read until the end.
  QTest::newRow("NTRIP 1, records at once")
      << QByteArray("SOURCETABLE 200 OK\r\nSTR;A\r\n") << false << AnswerKind::Version1Table << F::UntilEnd << "";
  QTest::newRow("bare records") << QByteArray("STR;") << false << AnswerKind::BareRecords << F::UntilEnd << "";
  QTest::newRow("bare casters") << QByteArray("CAS;h;1") << false << AnswerKind::BareRecords << F::UntilEnd << "";
  QTest::newRow("an empty bare table") << QByteArray("ENDSOURCETABLE") << false << AnswerKind::BareRecords
                                       << F::UntilEnd << "";
  // Two bytes could still begin STR or SOURCETABLE, so the kind cannot be decided yet.
  QTest::newRow("too few bytes to tell") << QByteArray("ST") << false << AnswerKind::Incomplete << F::UntilEnd << "";
  QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\n") << false << AnswerKind::HttpError << F::UntilEnd
                       << "404 Not Found";
  QTest::newRow("400") << QByteArray("HTTP/1.0 400 Bad Request\r\n") << false << AnswerKind::BadRequest << F::UntilEnd
                       << "400 Bad Request";
  QTest::newRow("401") << QByteArray("HTTP/1.1 401 Unauthorized\r\n") << false << AnswerKind::Unauthorized
                       << F::UntilEnd << "401 Unauthorized";
  // Without a reason phrase, the detail is just the code.
  QTest::newRow("503 without a reason") << QByteArray("HTTP/1.1 503\r\n") << false << AnswerKind::HttpError
                                        << F::UntilEnd << "503";
  QTest::newRow("ICY") << QByteArray("ICY 200 OK\r\n") << false << AnswerKind::Stream << F::UntilEnd << "";
  QTest::newRow("gnss/data") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n\r\n") << false
                             << AnswerKind::Stream << F::UntilEnd << "";
  // Bytes that are not text, such as this frame or a zero byte inside an HTTP-looking status line,
  // classify as a stream.
  QTest::newRow("RTCM frame") << QByteArray("\xd3\x00\x13>\xd0", 5) << false << AnswerKind::Stream << F::UntilEnd << "";
  QTest::newRow("zero byte") << QByteArray("HTTP/1.1 2\0", 11) << false << AnswerKind::Stream << F::UntilEnd << "";
  // A 200 answer of a type other than a table gives WrongType, and the detail holds the type
  // without its parameters.
  QTest::newRow("web page") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n") << false
                            << AnswerKind::WrongType << F::UntilEnd << "text/html";
  QTest::newRow("error line of an old caster") << QByteArray("ERROR - Bad Password\r\n") << false
                                               << AnswerKind::Unexpected << F::UntilEnd << "ERROR - Bad Password";
  QTest::newRow("error line, then the end") << QByteArray("ERROR - Bad Mountpoint") << true << AnswerKind::Unexpected
                                            << F::UntilEnd << "ERROR - Bad Mountpoint";
  // 2000 bytes with no line end classify as Unexpected, and the detail keeps only the first 80 of
  // them.
  QTest::newRow("a line without end") << QByteArray(2000, 'x') << false << AnswerKind::Unexpected << F::UntilEnd
                                      << QString(80, QLatin1Char('x'));
}

void TestTableAnswer::classify() {
  QFETCH(bool, ended);
  QFETCH(AnswerKind, kind);
  QFETCH(srctbl::BodyFraming, framing);
  QFETCH(QString, detail);
  QFETCH(QByteArray, start);
  srctbl::AnswerHead head =
      srctbl::classifyAnswer(std::string_view(start.constData(), std::size_t(start.size())), ended);
  QCOMPARE(head.kind, kind);
  QCOMPARE(head.framing, framing);
  QCOMPARE(QString::fromStdString(head.detail), detail);
}

void TestTableAnswer::answers_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("complete");
  QTest::addColumn<Fault>("fault");
  QTest::addColumn<QByteArray>("expectedTable");
  // records is 9 + 9 + 16 = 34 bytes, which is why the version 1 row sends Content-Length: 34.
  QByteArray const records = "STR;A;i\r\nSTR;B;i\r\nENDSOURCETABLE\r\n";
  // Chunk sizes are hex: 9 holds the first record line, and 19 (25) holds the second record line
  // (9) plus ENDSOURCETABLE and its line end (16).
  QTest::newRow("NTRIP 2, chunked") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\n"
                                                  "Transfer-Encoding: chunked\r\n\r\n9\r\nSTR;A;i\r\n\r\n"
                                                  "19\r\nSTR;B;i\r\nENDSOURCETABLE\r\n\r\n0\r\n\r\n")
                                    << true << Fault::None << records;
  QTest::newRow("NTRIP 1 with a length") << "SOURCETABLE 200 OK\r\nContent-Length: 34\r\n\r\n" + records << true
                                         << Fault::None << records;
  QTest::newRow("bare records") << records << true << Fault::None << records;
  // Bare records are kept as they came, including the missing final line end.
  QTest::newRow("bare records without the last line end")
      << QByteArray("STR;A;i\nENDSOURCETABLE") << true << Fault::None << QByteArray("STR;A;i\nENDSOURCETABLE");
  QTest::newRow("read to the end") << QByteArray("HTTP/1.0 200 OK\r\n\r\nSTR;A;i\r\n") << true << Fault::None
                                   << QByteArray("STR;A;i\r\n");
  // Bytes after the ENDSOURCETABLE line are dropped from the table.
  QTest::newRow("what follows ENDSOURCETABLE is dropped") << records + "garbage" << true << Fault::None << records;
  // An empty answer feeds nothing, so end() alone yields NoAnswer.
  QTest::newRow("nothing") << QByteArray() << false << Fault::NoAnswer << QByteArray();
  QTest::newRow("length not reached") << QByteArray("SOURCETABLE 200 OK\r\nContent-Length: 999\r\n\r\nSTR;A;i\r\n")
                                      << false << Fault::CutShort << QByteArray("STR;A;i\r\n");
  QTest::newRow("chunks not finished") << QByteArray(
                                              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nSTR;A;i\r\n")
                                       << false << Fault::CutShort << QByteArray("STR;A;i\r\n");
  // The header announces chunks, but STR;A;i is not a hex size, so decoding breaks and no table is
  // kept.
  QTest::newRow("broken chunks") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nSTR;A;i\r\n")
                                 << false << Fault::BrokenChunks << QByteArray();
  QTest::newRow("headers cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << false << Fault::CutShort
                                     << QByteArray();
  QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html/>") << false
                       << Fault::HttpError << QByteArray();
  QTest::newRow("401") << QByteArray("HTTP/1.1 401 Unauthorized\r\n\r\n") << false << Fault::Unauthorized
                       << QByteArray();
  QTest::newRow("ICY stream") << QByteArray("ICY 200 OK\r\n\r\n\xd3\x00\x13") << false << Fault::Stream << QByteArray();
  QTest::newRow("binary") << QByteArray("\xd3\x00\x13>\xd0\x00\x01\x02", 8) << false << Fault::Stream << QByteArray();
}

void TestTableAnswer::answers() {
  QFETCH(bool, complete);
  QFETCH(Fault, fault);
  QFETCH(QByteArray, expectedTable);
  QFETCH(QByteArray, bytes);
  // Pieces of 1, 5 and 64 bytes cut headers, chunk lines and records at different places; the last
  // step feeds the whole answer at once.
  for (std::size_t step : {std::size_t(1), std::size_t(5), std::size_t(64), std::size_t(bytes.size() + 1)}) {
    TableAnswer answer = read(bytes, step);
    QCOMPARE(answer.complete(), complete);
    QCOMPARE(answer.fault(), fault);
    // The table is compared only when the answer is complete; the other rows check just the fault.
    if (answer.complete())
      QCOMPARE(QByteArray::fromStdString(answer.table()), expectedTable);
  }
}

// Casters that keep the connection open after the table: the table must not wait for its end.
void TestTableAnswer::completeWithoutTheConnectionsEnd_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QByteArray>("expectedTable");
  // The ENDSOURCETABLE line itself stays in the table.
  QTest::newRow("ENDSOURCETABLE") << QByteArray("HTTP/1.0 200 OK\r\n\r\nSTR;A\r\nENDSOURCETABLE\r\n")
                                  << QByteArray("STR;A\r\nENDSOURCETABLE\r\n");
  // Content-Length 7 covers exactly STR;A\r\n.
  QTest::newRow("length reached") << QByteArray("SOURCETABLE 200 OK\r\nContent-Length: 7\r\n\r\nSTR;A\r\n")
                                  << QByteArray("STR;A\r\n");
  QTest::newRow("last chunk") << QByteArray(
                                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nSTR;A\r\n\r\n0\r\n\r\n")
                              << QByteArray("STR;A\r\n");
  // A zero length completes the answer right after the headers, with an empty table.
  QTest::newRow("empty table") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << QByteArray();
}

void TestTableAnswer::completeWithoutTheConnectionsEnd() {
  QFETCH(QByteArray, bytes);
  QFETCH(QByteArray, expectedTable);
  // Pieces of 3 bytes with no call to end(): completion has to come from the bytes alone.
  TableAnswer answer = read(bytes, 3, false);
  QVERIFY(answer.complete());
  QCOMPARE(QByteArray::fromStdString(answer.table()), expectedTable);
}

void TestTableAnswer::limit() {
  QByteArray table = "STR;A\nENDSOURCETABLE\n";
  // The table is 21 bytes, and a limit equal to its size still lets it complete.
  QVERIFY(read(table, 4, false, std::uint64_t(table.size())).complete());
  QByteArray longer = "STR;A\nSTR;B\nENDSOURCETABLE\n";
  for (std::size_t step : {std::size_t(1), std::size_t(100)}) {
    // 27 bytes against a limit of 20: received stops at exactly 20 whether the bytes come one at a
    // time or in one piece of 100.
    TableAnswer answer = read(longer, step, true, 20);
    QCOMPARE(answer.fault(), Fault::TooLarge);
    QCOMPARE(answer.received(), std::uint64_t(20));
  }
  // A table that ends within the limit is complete, whatever comes in the same piece after it.
  QVERIFY(read(table + QByteArray(100, 'x'), 200, false, 30).complete());
}

void TestTableAnswer::faultTexts_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  // Each row pairs an answer, fed in pieces of 8, with the text faultText gives for it; the host
  // and port string appears only in the no-answer text.
  QTest::newRow("no answer") << QByteArray() << "caster.example:2101 closed the connection without an answer";
  QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\n") << "HTTP 404 Not Found";
  QTest::newRow("400") << QByteArray("HTTP/1.0 400 Bad Request\r\n") << "HTTP 400 Bad Request";
  QTest::newRow("401") << QByteArray("HTTP/1.1 401 Unauthorized\r\n")
                       << "401 Unauthorized (this caster wants a login for its table)";
  QTest::newRow("stream") << QByteArray("ICY 200 OK\r\n") << "the caster sent a data stream, not a table";
  QTest::newRow("web page") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n")
                            << "the caster answered with text/html, not a source table";
  QTest::newRow("old error line") << QByteArray("ERROR - Bad Password\r\n")
                                  << "the caster answered \"ERROR - Bad Password\", not a source table";
  // The 49 bytes count the whole answer including headers: 20 for the status line, 20 for the
  // length line, 2 for the blank line and 7 for STR;A.
  QTest::newRow("cut short") << QByteArray("SOURCETABLE 200 OK\r\nContent-Length: 99\r\n\r\nSTR;A\r\n")
                             << "the connection ended in the middle of the answer (49 bytes received)";
  QTest::newRow("broken chunks") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n")
                                 << "the caster's chunked answer does not decode";
}

void TestTableAnswer::faultTexts() {
  QFETCH(QString, text);
  QFETCH(QByteArray, bytes);
  QCOMPARE(QString::fromStdString(srctbl::faultText(read(bytes, 8), "caster.example:2101")), text);
  // 32 << 20 bytes of x after STR; exceed 32 MiB; they are fed in 1 MiB pieces under the default
  // limit and give the size text.
  QCOMPARE(QString::fromStdString(srctbl::faultText(read("STR;" + QByteArray(32 << 20, 'x'), 1 << 20), "h:1")),
           QStringLiteral("the table is larger than 32 MiB"));
  // A default-constructed answer has been fed nothing and never ended, and faultText gives an
  // empty string for it.
  QCOMPARE(QString::fromStdString(srctbl::faultText(TableAnswer(), "h:1")), QString());
}

void TestTableAnswer::secondTry() {
  // Only these three faults make a second, version 1 request worth trying; the loop below checks
  // that no fault, login, HTTP, type, size, cut and decoding faults do not.
  QVERIFY(srctbl::worthVersion1Request(Fault::NoAnswer));
  QVERIFY(srctbl::worthVersion1Request(Fault::BadRequest));
  QVERIFY(srctbl::worthVersion1Request(Fault::Stream));
  for (Fault fault : {Fault::None, Fault::Unauthorized, Fault::HttpError, Fault::WrongType, Fault::Unexpected,
                      Fault::TooLarge, Fault::CutShort, Fault::BrokenChunks})
    QVERIFY(!srctbl::worthVersion1Request(fault));
}

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this file.
QTEST_GUILESS_MAIN(TestTableAnswer)
#include "tst_table_answer.moc"
