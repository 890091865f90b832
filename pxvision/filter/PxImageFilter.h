// CPxImageFilter: the neighbourhood filter operator.
//
// It reads the processing base's source S and writes its destination D inside the area of
// interest (CPxIPBase). One dispatcher runs an operation chosen by a PXT_ImageProcessor value
// with two parameters (first: a size or brightness; second: a variant, contrast or divisor),
// either on the calling thread or, in thread mode, on a worker thread while a monitor thread
// refreshes the application's views every 333 ms.
//
// Common frame of every operation: rows of the area top to bottom, S's row position set before
// each row (the image row), S's stop request checked before each row, D written only at the
// area's pixels (everything else keeps D's content), and at the end (also when stopped) S's
// row position := the height of the area's rectangle, the completion mark; result 1. The
// dispatcher publishes the row total and clears the stop request once before the operation;
// the operations do not reset them. A refused data format returns 0 before the rows unless
// the operation says otherwise. Neighbours outside the image are clamped to the nearest edge
// pixel. Rows run on the worker pool when S and D are different images; bound with
// SetSingleImage (S and D one image) the rows run in order and later pixels see the results
// already written, exactly as a plain pixel-by-pixel loop would.
//
// Threads: in thread mode Filter waits for a running worker, stores the new operation and
// starts a worker; the worker starts the monitor, runs the operation, ends the monitor (also
// when the operation returned before its rows) and waits for it before it applies and
// updates. StopThread and the destructor wait for the worker and so for the monitor: no thread
// outlives the object. Only the worker writes S's progress; the stop request (set by any
// thread on S's image info) is the only way to cut a run short. While a worker runs, the caller
// must not touch S, D or this object except to read progress, set the stop request, or call
// WaitForEndThread / StopThread.
#pragma once

#include <atomic>
#include <cstdint>

#include "pxvision/filter/PxConvolutionMask.h"
#include "pxvision/frame/PxIPBase.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

class PX_API CPxImageFilter : public CPxIPBase {
public:
    // As the base constructors (nothing bound; SetImage(image, inPlace); SetImage(dst, src)).
    CPxImageFilter();
    CPxImageFilter(CPxImage& image, int inPlace);
    CPxImageFilter(CPxImage& dst, CPxImage& src);
    // Waits for a running worker (StopThread), frees the base's images and the name table.
    ~CPxImageFilter() override;
    // A filter owns threads and a name table: not copyable.
    CPxImageFilter(const CPxImageFilter&) = delete;
    CPxImageFilter& operator=(const CPxImageFilter&) = delete;

    // --- Running an operation

    // Stores the operation and parameters and runs the dispatcher. In thread mode: first waits
    // for the previous worker (StopThread), then starts a worker thread and returns 1 at once
    // (0 when the worker's event or thread cannot be created). Otherwise runs on the calling
    // thread and returns 1 whatever the dispatcher's result (read it with GetResult).
    int Filter(PXT_ImageProcessor op, unsigned int first, LONG second);
    // Runs the dispatcher on the calling thread in either mode (after waiting for a running
    // worker); returns 1.
    int FilterDirect(PXT_ImageProcessor op, unsigned int first, LONG second);
    // By name through GetFilter: 0 for an unknown name, else as the overloads above.
    int Filter(const char* name, unsigned int first, LONG second);
    int FilterDirect(const char* name, unsigned int first, LONG second);
    // The dispatcher's result of the last run that has ended: the operation's result, 0 for an
    // unknown operation, -1 without a created source or when the monitor cannot start.
    int GetResult() const { return m_nResult.load(std::memory_order_relaxed); }

    // --- Filter names
    // The value of the first record whose name equals `name` exactly (case-sensitive), or -1.
    int GetFilter(const char* name) const;
    // Empties the name table; returns its size (0). No operation fills the table.
    int CreateFilterNameArray();
    // names := the table's names in order; 1.
    int GetFilterNameArray(CStringArray& names) const;

    // --- Thread mode
    void SetUseThread(int useThread) { m_bUseThread = useThread; }
    int GetUseThread() const { return m_bUseThread; }
    // Waits without limit for a running worker (and with it the monitor), signals the worker
    // event and releases the handles; 1. It does not set the stop request.
    int StopThread();
    // Waits up to `milliseconds` for the worker: 1 when none runs (any more), else 0.
    int WaitForEndThread(DWORD milliseconds);

    // --- Convolution

    // The kernel of `op` from CPxConvolutionMask::GetMask at the stored first parameter (size)
    // and second (variant), convolved by the rectangular overload; 0 when there is none.
    int Mask(PXT_ImageProcessor op);
    // Square size x size kernel, D written by its own format:
    //   8-bit grey S: s = sum in integers; v = |s / divisor + offset| (|s + offset| for divisor 0,
    //     division truncating); D 8U -> min(v, 255), 16U -> min(v, 65535), 32 -> min(v, 2^32-1),
    //     32F/64F -> v; other D formats are not written.
    //   8-bit colour S (3 or 4 bytes): the same per byte 0, 1, 2, limited to 255, into a 3- or
    //     4-byte colour D; a 4-byte D's fourth byte gets S's fourth byte (0 from a 3-byte S).
    //   32-bit float S: s in double precision; s / divisor when divisor != 0; v = |s + offset|;
    //     D 8U/16U/32 -> v limited to the range and truncated, 32F/64F -> v.
    //   Other S formats: nothing is processed, the completion mark is written, result 1.
    // Refused with 0 before the rows: size < 1 or n * n beyond 32 bits, a null kernel, D not
    // fitting S, a colour S with a non-colour D.
    int Mask(int* kernel, int size, int divisor, int offset);
    // Rectangular width x height kernel on every channel but alpha (min(channels, 3)):
    // v = |s|, v / divisor when divisor != 0, then v + offset; D's channel := v limited to
    // 0 .. 255 (1-byte), 0 .. 65535 (2-byte), v (4-byte integer), (float/double)v (floating
    // point); 8-byte integer D channels are not written. S's samples are 1-, 2- or 4-byte
    // unsigned integers; a 32-bit float grey S takes the square overload's float path (its
    // arithmetic and outcomes). Refused with 0: other S formats, different channel counts, bad
    // sizes.
    int Mask(int* kernel, int width, int height, int divisor, int offset);
    // Two passes: v = |sum| into channel work images (CreateChImage), M := the largest v; then
    // D's channel := v * 255 / M (1-byte), v * 65535 / M (2-byte), v (4-byte); 0 when M is 0.
    // divisor and offset are not used. S formats as the rectangular Mask, floats refused.
    int MaskInt(int* kernel, int width, int height, int divisor, int offset);
    // Compass edge strength of 8- and 16-bit grey images (see PxImageFilterKirsch.cpp).
    int KirschEdge();

    // --- Rank, statistic and point operations (PxImageFilterRank.cpp, PxImageFilterStat.cpp,
    // PxImageFilterPoint.cpp). Window of size n: offsets -floor(n/2) .. n-1-floor(n/2) in x and
    // y, n * n samples, neighbours outside the image clamped to the nearest edge pixel (Diff
    // and DiffMax skip them instead). Each writes D only at the area's pixels, sets the
    // completion mark and returns 1; refused with 0 before any row: a window size outside
    // 1 .. 46340 (n * n must count in 32 signed bits), D smaller than S, a format the operation
    // does not take (unless it says otherwise). A result is formed in S's pixel type and
    // written as D's byte count of bytes from its low end (zero bytes above it in a wider D).
    //
    // Colour pixels (8-bit, 3 or 4 bytes B, G, R[, A]) rank by luma (306 R + 601 G + 117 B) >> 10;
    // pixels of equal luma rank by place: the window read column by column (left to right,
    // each column top to bottom) and stably sorted by luma gives the order, so Min takes the
    // first of that order, Max the last and Median the one at floor(n * n / 2). The chosen
    // pixel is written whole, its fourth byte included.

    // Largest sample of the window: 8- and 16-bit grey, 8-bit colour by luma.
    int Max(int size);
    // Smallest sample of the window: 8-bit grey, 8-bit colour by luma.
    int Min(int size);
    // The window's sample at floor(n * n / 2) in ascending order (the upper middle for even
    // n): 8-bit grey, 8-bit colour by luma.
    int Median(int size);
    // floor(sum / (n * n)) per sample (B, G, R for colour; a 4-byte pixel keeps S's fourth
    // byte): 8- and 16-bit grey, 8-bit colour.
    int Mean(int size);
    // m = floor(sum v / n^2), var = floor(sum (v - m)^2 / n^2), written as min(var, 255) for
    // 8-bit and min(var, 65535) for 16-bit grey.
    int Variance(int size);
    // m as Variance, s = sum |v - m| (not divided), written as min(s, 255) / min(s, 65535);
    // 8- and 16-bit grey. 8-bit colour is refused with 0; any other format: nothing done,
    // completion mark, 1.
    int VarianceS(int size);
    // s = sum |c - v| over the window's in-image neighbours v of the centre c; s / divisor
    // (unsigned, truncating; divisor taken as a 32-bit unsigned) when divisor != 0; written as
    // min(s, 255) / min(s, 65535). 8- and 16-bit grey.
    int Diff(int size, int divisor);
    // The largest |c - v| over the in-image neighbours; 8- and 16-bit grey. The second
    // parameter is not used.
    int DiffMax(int size, int unused);
    // gain g = (float)(contrast + 100) * 0.01f; out = (v - 128) * g + (brightness + 128) in
    // single precision, truncated toward zero and limited to 0 .. 255, for the grey byte or
    // each of B, G, R (a 4-byte pixel keeps S's fourth byte). 8-bit grey and colour; any other
    // format: nothing done, completion mark, 1.
    int BrightContrast(int brightness, int contrast);
    // Not implemented operations of the family: return 0 and do nothing.
    int StdDev(int size);
    int MaxDev(int size);

protected:
    // Zeroes the eight own fields from the worker thread to the thread mode.
    void OnConstructed();
    // The dispatcher: the body of Filter/FilterDirect and of the worker thread.
    int RunFilter();

private:
    // Runs the operation of the dispatcher table with the stored parameters.
    int runOperation();
    // Thread-mode helpers (PxImageFilter.cpp).
    int startWorker();
    int startMonitor();
    void endMonitor();
    void monitorLoop();
    void store(PXT_ImageProcessor op, unsigned int first, LONG second);
    void closeHandles();
    void cleanNames();

    HANDLE m_hWorkerThread;
    HANDLE m_hWorkerEvent;
    HANDLE m_hMonitorThread;
    HANDLE m_hMonitorEvent;
    PXT_ImageProcessor m_nOperation;
    uint32_t m_nFirst;
    int32_t m_nSecond;
    int32_t m_bUseThread;
    CPtrArray m_FilterNames;
    // Written by the thread that ran the dispatcher; read after the run has ended.
    std::atomic<int32_t> m_nResult{0};
};
