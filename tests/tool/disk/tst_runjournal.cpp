// SPDX-License-Identifier: GPL-3.0-or-later
// The run journal read back: a torn or damaged journal gives its whole records and no more, and
// the record of a change keeps the tag, not the audio around it.
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include "tests/tool/disk/diskfixture.h"
#include "tool/disk/filechange.h"
#include "tool/disk/runjournal.h"

using namespace orvotest;

namespace {

orvo::FileChange SomeChange(uint64_t seq) {
    orvo::FileChange c;
    c.seq = seq;
    c.path = "/music/a " + std::to_string(seq) + ".mp3";
    c.sizeBefore = 100;
    c.sizeAfter = 110;
    c.kept = {{10, 20, 90}};
    c.replaced = {{0, std::string(10, 'o')}};
    c.wrote = {{0, 20, 0x1234567890abcdefull}};
    return c;
}

// A journal of three changes and an end, as a run writes it.
void WriteJournal() {
    orvo::RunJournal journal("tag", {"--artist", "A", "a.mp3"});
    for (uint64_t seq = 1; seq <= 3; ++seq)
        QVERIFY(journal.record(SomeChange(journal.nextSeq())).ok());
    QVERIFY(journal.sync().ok());
    for (uint64_t seq = 1; seq <= 3; ++seq) // each change in place
        journal.record(orvo::ChangeDone{seq, 1, 1000 + seq, 110, 1700000000, 0});
    journal.finish({"3 files: 3 changed, 0 unchanged, 0 failed", 0});
    QCOMPARE(journal.id(), uint64_t(1));
}

std::optional<orvo::RunRecord> ReadBack(std::string& error) {
    orvo::Status failure;
    std::optional<orvo::JournalFolder> folder = orvo::JournalFolder::Open(failure);
    if (!folder)
        return std::nullopt;
    return folder->read(1, error);
}

} // namespace

class TestRunJournal : public QObject {
    Q_OBJECT

private slots:
    void readsBackWhatWasWritten();
    void tornJournalGivesItsWholeRecords();
    void damagedByteEndsTheJournalThere();
    void keptSpansFindTheAudio_data();
    void keptSpansFindTheAudio();
    void recordsWrittenDuringAFlushWaitForTheNext();
};

void TestRunJournal::readsBackWhatWasWritten() {
    const StateHome state;
    WriteJournal();
    std::string error;
    const std::optional<orvo::RunRecord> run = ReadBack(error);
    QVERIFY2(run, error.c_str());
    QCOMPARE(run->start.kind, std::string("tag"));
    QCOMPARE(run->start.words.size(), size_t(3));
    QCOMPARE(run->changes.size(), size_t(3));
    QCOMPARE(run->changes[2].path, std::string("/music/a 3.mp3"));
    QCOMPARE(run->changes[1].kept.front().after, uint64_t(20));
    QCOMPARE(run->changes[0].wrote.front().sum, 0x1234567890abcdefull);
    QVERIFY(run->end);
}

// Cut at every length, the journal reads as its whole records: never a change half read, and
// the end only when it is whole.
void TestRunJournal::tornJournalGivesItsWholeRecords() {
    const StateHome state;
    WriteJournal();
    const std::string whole = ReadFile(state.journal(1));
    size_t lastChanges = 0;
    for (size_t length = 0; length < whole.size(); ++length) {
        QCOMPARE(::truncate(state.journal(1).c_str(), off_t(length)), 0);
        std::string error;
        const std::optional<orvo::RunRecord> run = ReadBack(error);
        WriteFile(state.journal(1), whole);
        if (!run)
            continue; // not even its start is whole
        QVERIFY(!run->end);
        QVERIFY(run->changes.size() >= lastChanges);
        lastChanges = run->changes.size();
        for (const orvo::FileChange& c : run->changes)
            QCOMPARE(c.replaced.front().bytes, std::string(10, 'o'));
    }
    QCOMPARE(lastChanges, size_t(3));
}

void TestRunJournal::damagedByteEndsTheJournalThere() {
    const StateHome state;
    WriteJournal();
    const std::string whole = ReadFile(state.journal(1));
    for (size_t at = 0; at < whole.size(); at += 7) {
        std::string damaged = whole;
        damaged[at] = char(damaged[at] ^ 0x20);
        WriteFile(state.journal(1), damaged);
        std::string error;
        const std::optional<orvo::RunRecord> run = ReadBack(error);
        if (run) {
            QVERIFY(run->changes.size() <= 3);
            for (const orvo::FileChange& c : run->changes)
                QCOMPARE(c.wrote.front().sum, 0x1234567890abcdefull);
        }
    }
}

// A batch's flush runs while the next batch is staged: records written out meanwhile (a large
// change fills the buffer) are not made durable by it and must go with the next flush.
void TestRunJournal::recordsWrittenDuringAFlushWaitForTheNext() {
    const StateHome state;
    orvo::RunJournal journal("tag", {"--artist", "A", "a.mp3"});
    QVERIFY(journal.record(SomeChange(journal.nextSeq())).ok());
    int fd = -1;
    QVERIFY(journal.prepareFlush(fd).ok());
    QVERIFY(fd >= 0);
    orvo::FileChange large = SomeChange(journal.nextSeq());
    large.replaced = {{0, std::string(size_t(9) << 20, 'o')}}; // more than is held back
    QVERIFY(journal.record(large).ok());
    QVERIFY(::fdatasync(fd) == 0); // the flush under way
    QVERIFY(journal.flushed(orvo::Status::Ok()).ok());
    QVERIFY(journal.prepareFlush(fd).ok());
    QVERIFY2(fd >= 0, "the large record would never be made durable");
    QVERIFY(journal.flushed(orvo::Status::Ok()).ok());
    QVERIFY(journal.prepareFlush(fd).ok());
    QCOMPARE(fd, -1); // nothing left to make durable
    QVERIFY(journal.flushed(orvo::Status::Ok()).ok());
}

void TestRunJournal::keptSpansFindTheAudio_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("mostStored"); // bytes of before not in a kept span
    const QByteArray audio = QByteArray::fromStdString(Noise(20000, 7));
    const QByteArray v1 = QByteArray(125, 'a') + "TAG", v1b = QByteArray(125, 'b') + "TAG";
    QTest::newRow("tag in front grows") << "ID3old" + audio << "ID3 a longer new tag" + audio << 6;
    QTest::newRow("tag in front goes") << "ID3old" + audio << audio << 6;
    QTest::newRow("tag at the end") << audio + "APETAGEX1" << audio + "APETAGEX22" << 64;
    QTest::newRow("both, the end one keeps its size")
        << "ID3old" + audio + v1 << "ID3 new and longer" + audio + v1b << 6 + 128;
    QTest::newRow("nothing alike") << QByteArray(500, 'x') << QByteArray(500, 'y') << 500;
}

// A tag written in front of the audio, behind it, or both: the spans kept cover the audio, and
// only the tags are stored.
void TestRunJournal::keptSpansFindTheAudio() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, mostStored);
    const std::vector<orvo::KeptSpan> spans =
        orvo::KeptSpans(BytesOf(before.toStdString()), BytesOf(after.toStdString()), 64);
    uint64_t kept = 0;
    std::vector<bool> taken(size_t(before.size()), false);
    for (const orvo::KeptSpan& k : spans) {
        QCOMPARE(before.mid(qsizetype(k.before), qsizetype(k.length)),
                 after.mid(qsizetype(k.after), qsizetype(k.length)));
        for (uint64_t i = k.before; i < k.before + k.length; ++i) {
            QVERIFY(!taken[size_t(i)]);
            taken[size_t(i)] = true;
        }
        kept += k.length;
    }
    QVERIFY2(before.size() - qsizetype(kept) <= mostStored,
             qPrintable(QString::number(before.size() - qsizetype(kept))));
}

QObject* MakeRunJournalTest() {
    return new TestRunJournal;
}

#include "tst_runjournal.moc"
