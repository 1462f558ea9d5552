/*
 * Counts and writes out the text records of symbol chunks. SymbolRecords splits chunk data at each
 * ';', counts each record by its first word and passes the whole record to a callback where one is
 * set. SymbolWriter makes a fresh SymbolRecords at each symbol chunk's header, feeds it that
 * chunk's data, and finishes and drops it at the chunk's end. WriteSymbols walks a CPR with
 * SymbolWriter and reports both totals.
 */
#include "inspect/report/symbol_chunk.h"

#include <optional>
#include <ostream>

#include "inspect/reading/record_walk.h"

namespace banksmith {

bool IsSymbolChunk(const std::string& id)
{
    return id == kSymbolChunkId;
}

void SymbolRecords::Update(const char* data, std::size_t size)
{
    // All state lives in record_ and kindDone_, so a record split between two pieces is put
    // together as if it had come in one.
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == ';') {
            EndRecord();
            continue;
        }
        // Without a taker of records, only the first word is kept.
        if (onRecord_ || !kindDone_)
            record_ += c;
        if (c == ' ' || c == '\0')
            kindDone_ = true;
    }
}

void SymbolRecords::Finish()
{
    if (!record_.empty())
        EndRecord();
}

void SymbolRecords::EndRecord()
{
    // std::string(" \0", 2) holds both characters, where the bare literal would stop at its NUL.
    // With neither found, npos keeps the whole record, so a bare "brk" is the kind "brk".
    const std::string kind = record_.substr(0, record_.find_first_of(std::string(" \0", 2)));
    if (kind == "label" || kind == "romlabel")
        ++labels_;
    else if (kind == "brk" || kind == "rombrk" || kind == "acebreak")
        ++breakpoints_;
    else if (kind == "comz" || kind == "romcomz")
        ++comments_;
    else if (kind == "alias")
        ++aliases_;
    else if (!record_.empty())
        ++others_;
    // An empty record, as between ";;", is neither counted nor handed on. For example, "label A
    // 4000 0;;brk" counts one label, and then one breakpoint once Finish ends the "brk".
    if (onRecord_ && !record_.empty())
        onRecord_(record_);
    record_.clear();
    kindDone_ = false;
}

std::string SymbolRecords::Counts() const
{
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = count(labels_, "label", "labels") + ", " +
                       count(breakpoints_, "breakpoint", "breakpoints") + ", " +
                       count(comments_, "comment", "comments");
    if (aliases_ > 0)
        text += ", " + count(aliases_, "alias", "aliases");
    if (others_ > 0)
        text += ", " + count(others_, "other record", "other records");
    return text;
}

namespace {

// Hands the records of each symbol chunk to the output as its data passes.
class SymbolWriter : public CprVisitor {
public:
    explicit SymbolWriter(std::ostream& output) : output_(output) {}

    void RecordHeader(const char* bytes, std::size_t size) override
    {
        // Only the first four bytes of the record header, the chunk id, are compared. A new
        // SymbolRecords replaces any earlier one, so record state never runs across chunks.
        if (size >= 4 && IsSymbolChunk(std::string(bytes, 4))) {
            ++chunks_;
            records_.emplace([this](const std::string& record) {
                output_ << record << '\n';
                ++count_;
            });
        }
    }

    void Data(const char* bytes, std::size_t size) override
    {
        if (records_)
            records_->Update(bytes, size);
    }

    // Finishing here hands on a last record that has no ';'. The reset makes Data ignore the
    // chunks that follow, until the next symbol chunk's header.
    void Chunk(const CprChunkFacts&) override
    {
        if (records_)
            records_->Finish();
        records_.reset();
    }

    std::int64_t Chunks() const { return chunks_; }
    std::int64_t Records() const { return count_; }

private:
    std::ostream& output_;
    std::optional<SymbolRecords> records_;
    std::int64_t chunks_ = 0;
    std::int64_t count_ = 0;
};

} // namespace

ConversionResult WriteSymbols(std::istream& input, std::ostream& output, std::int64_t& chunks,
                              std::int64_t& records)
{
    SymbolWriter writer(output);
    const ConversionResult walked = WalkCpr(input, writer);
    chunks = writer.Chunks();
    records = writer.Records();
    // chunks and records are already set, so a failed walk still reports what was written. The
    // flush brings out a write failure that the stream's buffer held back.
    if (walked != ConversionResult::Done)
        return walked;
    return output.flush() ? ConversionResult::Done : ConversionResult::WriteFailed;
}

} // namespace banksmith
