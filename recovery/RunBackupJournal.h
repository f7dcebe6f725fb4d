// When the backup's journal goes to the disk. Every line reaches the system before the removal
// it precedes, which a killed run's writes survive; a flush, which only a power cut needs, costs
// as much as copying a small file, and is made for a group of lines at a time.
#pragma once

class CJournalFlushes {
public:
    // The most lines, and the longest time, a power cut may take from the journal.
    static const unsigned kMostLines = 256;
    static const unsigned long kMostMs = 500;

    explicit CJournalFlushes(unsigned long now) : unflushed_(0), flushedAt_(now) {}

    // A line has been written; true when the journal is due to be flushed now.
    bool Written(unsigned long now)
    {
        ++unflushed_;
        return Due(now);
    }
    // True when lines are waiting and the group is full or the last flush is that long ago.
    bool Due(unsigned long now) const
    {
        return unflushed_ > 0 && (unflushed_ >= kMostLines || now - flushedAt_ >= kMostMs);
    }
    // True while some line has not been flushed.
    bool Waiting() const { return unflushed_ > 0; }
    void Flushed(unsigned long now)
    {
        unflushed_ = 0;
        flushedAt_ = now;
    }

private:
    unsigned unflushed_;
    unsigned long flushedAt_;
};
