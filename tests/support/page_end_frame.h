// A back buffer that ends where memory does, for tests of routines that
// write the frame in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "display/graphics.h"

// A back buffer whose spare byte is the last byte before a page that may
// not be touched: a row loop that read or wrote even one byte past the
// frame (a word store running over the end) stops the test there.  Where
// pages cannot be protected it is plain memory.
class PageEndFrame {
public:
    PageEndFrame() {
#if defined(__unix__)
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (BACK_BUFFER_SIZE + page_ - 1) / page_ * page_ + page_;
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            block_ = static_cast<uint8_t*>(p);
            mprotect(block_ + size_ - page_, page_, PROT_NONE);
            frame_ = block_ + size_ - page_ - BACK_BUFFER_SIZE;
            return;
        }
#endif
        plain_.assign(BACK_BUFFER_SIZE, 0);
        frame_ = plain_.data();
    }
    ~PageEndFrame() {
#if defined(__unix__)
        if (block_ != nullptr) {
            munmap(block_, size_);
        }
#endif
    }
    PageEndFrame(const PageEndFrame&) = delete;
    PageEndFrame& operator=(const PageEndFrame&) = delete;
    uint8_t* frame() { return frame_; }

private:
    uint8_t* frame_ = nullptr;
    uint8_t* block_ = nullptr;
    size_t page_ = 0;
    size_t size_ = 0;
    std::vector<uint8_t> plain_;
};
