/*
 * Lays out a fetched row in two forms and stores the rows in a growing cache. TRecordLayout places
 * each column in a fixed part (a status byte, null bits, then the column slots) and gives each
 * long-text column a capacity area after the fixed part, so a working buffer has room for the
 * longest text. Pack and Unpack convert between that buffer and a compact record, where each long
 * column keeps only its actual length. TRecordsCache hands out record space from large blocks and
 * keeps an index of record pointers. Finish must run after the last AddColumn and before any size,
 * pack or copy call.
 */
#include "dataset/FIBCacheManage.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TRecordLayout

void TRecordLayout::Clear() {
    columns_.clear();
    longColumns_.clear();
    // Only the status byte remains when there are no columns.
    fixedSize_ = 1;
    bufferSize_ = 0;
    maxRecordSize_ = 0;
}

void TRecordLayout::AddColumn(short sqlType, short scale, int storedSize, bool longText,
                              int capacity) {
    TColumnSlot slot;
    slot.SQLType = sqlType;
    slot.Scale = scale;
    slot.Long = longText;
    // A long column keeps just 2 bytes in the fixed part, read back by LongLength; its text lives
    // in a capacity area.
    slot.Size = longText ? 2 : storedSize;
    slot.Capacity = longText ? capacity : 0;
    columns_.push_back(slot);
}

void TRecordLayout::Finish() {
    const int count = ColumnCount();
    // Example: columns of 4 and 8 bytes plus one long column of capacity 100 give 1 + 1 = 2,
    // offsets 2, 6 and 14, fixedSize_ 16, bufferSize_ kHeaderSize + 116 and maxRecordSize_ 116.
    int offset = 1 + (count + 7) / 8; // status, null bits
    longColumns_.clear();
    for (int i = 0; i < count; ++i) {
        columns_[i].Offset = offset;
        offset += columns_[i].Size;
        if (columns_[i].Long)
            longColumns_.push_back(i);
    }
    fixedSize_ = offset;
    int cap = kHeaderSize + fixedSize_;
    int tail = 0;
    for (int i : longColumns_) {
        columns_[i].CapOffset = cap;
        cap += columns_[i].Capacity;
        tail += columns_[i].Capacity;
    }
    bufferSize_ = cap;
    maxRecordSize_ = fixedSize_ + tail;
}

int TRecordLayout::PackedSize(const char* buffer) const {
    const char* fixed = Fixed(buffer);
    int size = fixedSize_;
    for (int i : longColumns_)
        size += LongLength(fixed, columns_[i]);
    return size;
}

int TRecordLayout::RecordSize(const char* record) const {
    int size = fixedSize_;
    for (int i : longColumns_)
        size += LongLength(record, columns_[i]);
    return size;
}

void TRecordLayout::Pack(const char* buffer, char* dest) const {
    const char* fixed = Fixed(buffer);
    std::memcpy(dest, fixed, static_cast<size_t>(fixedSize_));
    char* tail = dest + fixedSize_;
    // Long texts follow the fixed part back to back, in column order, with no gaps; Unpack reads
    // them in the same order.
    for (int i : longColumns_) {
        const int len = LongLength(fixed, columns_[i]);
        std::memcpy(tail, buffer + columns_[i].CapOffset, static_cast<size_t>(len));
        tail += len;
    }
}

void TRecordLayout::Unpack(const char* record, char* buffer) const {
    std::memcpy(Fixed(buffer), record, static_cast<size_t>(fixedSize_));
    const char* tail = record + fixedSize_;
    for (int i : longColumns_) {
        const int len = LongLength(record, columns_[i]);
        std::memcpy(buffer + columns_[i].CapOffset, tail, static_cast<size_t>(len));
        tail += len;
    }
}

void TRecordLayout::CopyColumn(const char* from, char* to, int column) const {
    const TColumnSlot& slot = columns_[column];
    const char* src = Fixed(from);
    char* dst = Fixed(to);
    // The null bit is copied even when the slot bytes are copied unchanged.
    SetNull(dst, column, IsNull(src, column));
    std::memcpy(dst + slot.Offset, src + slot.Offset, static_cast<size_t>(slot.Size));
    if (slot.Long)
        std::memcpy(to + slot.CapOffset, from + slot.CapOffset,
                    static_cast<size_t>(LongLength(src, slot)));
}

// ---------------------------------------------------------------------------
// TRecordsCache

void TRecordsCache::Reset(int maxRecordSize, int chunkRecords) {
    blocks_.clear();
    records_.clear();
    records_.shrink_to_fit();
    chunkRecords_ = std::max(1, chunkRecords);
    blockSize_ = std::max<size_t>(1024, static_cast<size_t>(chunkRecords_) *
                                            static_cast<size_t>(std::max(1, maxRecordSize)));
    // Marks the room as full, so the first allocation opens a block.
    used_ = blockSize_; // the first record opens a block
}

void TRecordsCache::ReserveBlockRoom(size_t bytes) {
    if (blocks_.empty() || used_ + bytes > blockSize_) {
        // A record larger than a block gets a block of its own size.
        blocks_.push_back(std::make_unique<char[]>(std::max(blockSize_, bytes)));
        used_ = 0;
    }
}

void TRecordsCache::ReserveNext(int size) {
    // The index grows a chunk of records at a time.
    if (records_.size() == records_.capacity())
        records_.reserve(records_.capacity() +
                         std::max<size_t>(chunkRecords_, records_.capacity() / 2));
    ReserveBlockRoom(static_cast<size_t>(size));
}

char* TRecordsCache::Allocate(int size) {
    const auto bytes = static_cast<size_t>(size);
    ReserveBlockRoom(bytes);
    char* p = blocks_.back().get() + used_;
    used_ += bytes;
    return p;
}

char* TRecordsCache::Append(int size) {
    ReserveNext(size);
    char* p = Allocate(size);
    records_.push_back(p);
    return p;
}

char* TRecordsCache::InsertAt(int index, int size) {
    char* p = Allocate(size);
    records_.insert(records_.begin() + index, p);
    return p;
}

void TRecordsCache::RemoveAt(int index) {
    // The record's bytes stay in their block until Reset.
    records_.erase(records_.begin() + index);
}

char* TRecordsCache::Resize(int index, int oldSize, int newSize) {
    if (newSize > oldSize)
        records_[index] = Allocate(newSize);
    return records_[index];
}

size_t TRecordsCache::MemoryUsed() const {
    return blocks_.size() * blockSize_ + records_.capacity() * sizeof(char*);
}
