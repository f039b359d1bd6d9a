#include "transfer/paralleldeflate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <libdeflate.h>
#include <new>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <zlib.h>

namespace kobrenta {

namespace {

constexpr int kLevel = 9;
constexpr int kRawDeflate = -15; // zlib's window bits for a stream without a header
// An empty stored block that is not the last, once on a byte boundary: its length and the
// length's complement.
constexpr unsigned char kEmptyStoredBlock[] = {0x00, 0x00, 0xff, 0xff};
constexpr unsigned kStoredHeaderBits = 3;
constexpr std::size_t kScratchSize = std::size_t{32} * 1024; // the inflater's output at a time
// What ending a stream with an empty stored block adds at most: a byte for the header when
// it does not fit the last byte, then the block.
constexpr std::size_t kOpenEndSize = 1 + sizeof kEmptyStoredBlock;

// Reads at `offset` until `size` bytes are read or the file ends: the count read.
std::size_t readAt(int fd, std::uint64_t offset, unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// A bit of a stream: deflate fills each byte from its lowest bit up.
struct BitPosition {
    std::size_t byte = 0;
    unsigned bit = 0;
};

} // namespace

struct ParallelDeflate::Block {
    std::vector<unsigned char> input;
    std::size_t inputSize = 0;
    bool last = false; // the file ends in this block
    std::vector<unsigned char> output;
    std::size_t outputRead = 0;
    std::uint32_t crc = 0;
    bool ready = false; // compressed, or failed; guarded by the mutex
    std::exception_ptr error;
};

// A thread's tools: libdeflate's compressor, and zlib's inflater that finds where the
// compressor's last block lies.
class ParallelDeflate::Worker {
public:
    Worker()
        : compressor_(libdeflate_alloc_compressor(kLevel))
        , scratch_(kScratchSize) {
        if (compressor_ == nullptr) {
            throw std::bad_alloc();
        }
        if (inflateInit2(&inflater_, kRawDeflate) != Z_OK) {
            libdeflate_free_compressor(compressor_);
            throw std::bad_alloc();
        }
    }
    ~Worker() {
        inflateEnd(&inflater_);
        libdeflate_free_compressor(compressor_);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void deflate(Block& block) {
        const std::size_t room =
            libdeflate_deflate_compress_bound(compressor_, block.inputSize) + kOpenEndSize;
        block.output.resize(room);
        const std::size_t size = libdeflate_deflate_compress(
            compressor_, block.input.data(), block.inputSize, block.output.data(), room);
        if (size == 0) {
            throw std::logic_error("libdeflate found no room within its own bound");
        }
        block.output.resize(size);
        if (!block.last) {
            openEnd(block.output);
        }
        block.crc = libdeflate_crc32(0, block.input.data(), block.inputSize);
    }

private:
    // libdeflate ends every stream with a block marked as the last. For the next block's
    // stream to follow, that mark is cleared and the stream is brought to a byte boundary
    // with an empty stored block, as zlib's gzjoin joins streams. Where the last block starts
    // and where it ends is found by inflating the stream a block at a time.
    void openEnd(std::vector<unsigned char>& stream) {
        inflateReset(&inflater_);
        inflater_.next_in = stream.data();
        inflater_.avail_in = static_cast<uInt>(stream.size());
        BitPosition header; // of the block being inflated; its first bit marks the last
        for (;;) {
            inflater_.next_out = scratch_.data();
            inflater_.avail_out = static_cast<uInt>(scratch_.size());
            if (inflate(&inflater_, Z_BLOCK) != Z_OK) {
                throw std::logic_error("zlib cannot inflate what libdeflate deflated");
            }
            const bool atBoundary = (inflater_.data_type & 128) != 0;
            if (!atBoundary) {
                continue;
            }
            const auto used = static_cast<std::size_t>(inflater_.next_in - stream.data());
            const auto unusedBits = static_cast<unsigned>(inflater_.data_type & 7);
            if ((inflater_.data_type & 64) != 0) { // that block was the last
                stream[header.byte] &= static_cast<unsigned char>(~(1u << header.bit));
                appendEmptyStoredBlock(stream, used, unusedBits);
                return;
            }
            header = unusedBits == 0 ? BitPosition{used, 0} : BitPosition{used - 1, 8 - unusedBits};
        }
    }

    // Cuts the stream after its `used` bytes, of which the last has `unusedBits` unused, and
    // appends an empty stored block that is not the last, ending on a byte boundary. A stream
    // that already ends on one needs none.
    static void appendEmptyStoredBlock(std::vector<unsigned char>& stream, std::size_t used,
                                       unsigned unusedBits) {
        stream.resize(used);
        if (unusedBits == 0) {
            return;
        }
        stream.back() &= static_cast<unsigned char>(0xffu >> unusedBits);
        if (unusedBits < kStoredHeaderBits) {
            stream.push_back(0); // the rest of the header and the padding to the boundary
        }
        stream.insert(stream.end(), std::begin(kEmptyStoredBlock), std::end(kEmptyStoredBlock));
    }

    libdeflate_compressor* compressor_;
    z_stream inflater_{};
    std::vector<unsigned char> scratch_; // the inflated bytes, looked at by nobody
};

ParallelDeflate::ParallelDeflate(int fd, std::size_t blockSize, unsigned threads)
    : fd_(fd)
    , blockSize_(blockSize) {
    if (threads == 0) {
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    }
    for (unsigned i = 0; i < 2 * threads; ++i) {
        blocks_.push_back(std::make_unique<Block>());
    }
    for (unsigned i = 0; i < threads; ++i) {
        workers_.push_back(std::make_unique<Worker>());
    }
    try {
        for (const auto& worker : workers_) {
            threads_.emplace_back([this, &worker = *worker] { work(worker); });
        }
    } catch (...) {
        stop();
        throw;
    }
}

ParallelDeflate::~ParallelDeflate() {
    stop();
}

void ParallelDeflate::stop() noexcept {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

std::optional<std::size_t> ParallelDeflate::read(char* buffer, std::size_t size,
                                                 const Waiting& waiting) {
    std::size_t count = 0;
    while (count == 0 && size > 0 && !ended_) {
        startBlocks();
        Block* block = awaitHead(waiting);
        if (block == nullptr) {
            return std::nullopt;
        }
        count = std::min(size, block->output.size() - block->outputRead);
        std::memcpy(buffer, block->output.data() + block->outputRead, count);
        block->outputRead += count;
        packed_ = packedBefore_ + block->inputSize * block->outputRead / block->output.size();
        if (block->outputRead == block->output.size()) {
            finishBlock(*block);
        }
    }
    return count;
}

// Reads the file into the free blocks and hands them to the threads.
void ParallelDeflate::startBlocks() {
    while (!inputEnded_ && filled_ < blocks_.size()) {
        Block& block = *blocks_[(head_ + filled_) % blocks_.size()];
        ++filled_;
        const bool filled = fill(block);
        {
            const std::lock_guard lock(mutex_);
            block.ready = !filled; // a block that failed is ready to raise its failure
            if (filled) {
                queue_.push_back(&block);
            }
        }
        queued_.notify_one();
    }
}

// Reads the block's bytes. A failure ends the input there; it is raised when the stream
// reaches the block, where libzip reading the file itself would have met it.
bool ParallelDeflate::fill(Block& block) {
    block.outputRead = 0;
    block.error = nullptr;
    try {
        block.input.resize(blockSize_);
        block.inputSize = readAt(fd_, readOffset_, block.input.data(), blockSize_);
    } catch (...) {
        block.error = std::current_exception();
        inputEnded_ = true;
        return false;
    }
    readOffset_ += block.inputSize;
    // A short block ends the file; a file that fills its last block whole ends with an empty
    // one.
    block.last = inputEnded_ = block.inputSize < blockSize_;
    return true;
}

// The block to be read out next, once compressed; nullptr when `waiting` gave up. The wait
// runs `waiting` outside the lock: it may let the window handle its events.
ParallelDeflate::Block* ParallelDeflate::awaitHead(const Waiting& waiting) {
    Block& block = *blocks_[head_];
    std::unique_lock lock(mutex_);
    while (!done_.wait_for(lock, kWaitTick, [&] { return block.ready; })) {
        lock.unlock();
        const bool goOn = !waiting || waiting();
        lock.lock();
        if (!goOn) {
            return nullptr;
        }
    }
    if (block.error) {
        std::rethrow_exception(block.error);
    }
    return &block;
}

void ParallelDeflate::finishBlock(Block& block) {
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, block.crc, static_cast<z_off_t>(block.inputSize)));
    packedBefore_ += block.inputSize;
    packed_ = packedBefore_;
    ended_ = block.last;
    head_ = (head_ + 1) % blocks_.size();
    --filled_;
}

void ParallelDeflate::work(Worker& worker) {
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            block = queue_.front();
            queue_.pop_front();
        }
        std::exception_ptr error;
        try {
            worker.deflate(*block);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            block->error = error;
            block->ready = true;
        }
        done_.notify_all();
    }
}

} // namespace kobrenta
