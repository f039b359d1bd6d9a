#pragma once

// Deflates a file at level 9 on every core. The file is cut into blocks that libdeflate
// compresses each on its own, on a pool of threads; the blocks' streams are joined into one
// deflate stream, handed out in order as it is read. Memory stays bounded whatever the file's
// size: two blocks in flight per thread, each its input and its compressed bytes.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kobrenta {

class ParallelDeflate {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    // Two blocks in flight per thread, each with its compressed copy, keep a thread's memory
    // at about 4 MB: eight threads stay well below a small office PC's share for the send
    // (and a machine with more cores gains little more, the reading being serial).
    static constexpr unsigned kMostThreads = 8;

    // Runs while read waits for the next block, about every `kWaitTick`; false gives up.
    using Waiting = std::function<bool()>;
    static constexpr std::chrono::milliseconds kWaitTick{10};

    // Deflates the file open on `fd` (not taken over), from its start to its end; `threads`
    // 0 means one per core, at most kMostThreads. The threads start at once.
    explicit ParallelDeflate(int fd, std::size_t blockSize = kBlockSize, unsigned threads = 0);
    // Stops the threads, each after the block it is compressing.
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Copies the next bytes of the stream into `buffer`, at most `size`: the count, 0 once
    // the stream has ended, nullopt when `waiting` gave up. Throws std::system_error when
    // the file cannot be read, once the stream has reached the bytes that failed.
    std::optional<std::size_t> read(char* buffer, std::size_t size, const Waiting& waiting);

    // The file's bytes whose compressed bytes have been read, counted in proportion within
    // a block.
    std::uint64_t bytesPacked() const { return packed_; }
    // Whether the whole stream has been read.
    bool ended() const { return ended_; }
    // The CRC-32 of the file's bytes that have been packed; the whole file's once ended.
    std::uint32_t crc() const { return crc_; }

private:
    struct Block;
    class Worker;

    void stop() noexcept;
    void startBlocks();
    bool fill(Block& block);
    Block* awaitHead(const Waiting& waiting);
    void finishBlock(Block& block);
    void work(Worker& worker);

    int fd_;
    std::size_t blockSize_;
    std::uint64_t readOffset_ = 0; // where the next block starts in the file
    bool inputEnded_ = false;      // the last block has been read from the file
    std::uint64_t packedBefore_ = 0;
    std::uint64_t packed_ = 0;
    bool ended_ = false;
    std::uint32_t crc_ = 0;

    std::vector<std::unique_ptr<Block>> blocks_; // a ring: the next block read out first
    std::size_t head_ = 0;                       // the block read out next
    std::size_t filled_ = 0;                     // blocks taken from the file, not yet read out

    std::mutex mutex_;
    std::condition_variable queued_; // a block awaits a thread, or the threads are to stop
    std::condition_variable done_;   // a block is compressed
    std::deque<Block*> queue_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
};

} // namespace kobrenta
