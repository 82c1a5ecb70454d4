#include "search/Search.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "search/ByteChunk.h"
#include "search/PlaceTest.h"

namespace kestran {

namespace {

bool occursAt(const char* text, std::string_view upperPhone) {
    for (std::size_t i = 0; i < upperPhone.size(); ++i)
        if (upperAscii(text[i]) != upperPhone[i]) return false;
    return true;
}

// findPhone as one loop over chunks of one kind, for one kind of search.
template <class Chunks, CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
std::size_t findFirstPlace(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    constexpr std::size_t kChunkSize = Chunks::kSize;
    constexpr std::size_t kChunksPerStep = Chunks::kChunksPerStep;
    constexpr std::size_t kStepSize = kChunksPerStep * kChunkSize;
    constexpr bool kStopAtDropped = kAtDropped == AtNulOrCtrlZ::Stop;
    const PlaceTest<Chunks, kFold, kTested, kAtDropped> test(phone);
    const std::string_view upperPhone = phone.upper;
    const char* data = text.data();
    auto holds = [&](std::size_t place) {
        return (kStopAtDropped && isNulOrCtrlZ(data[place])) || occursAt(data + place, upperPhone);
    };
    auto findInChunk = [&](std::size_t chunk) {
        typename Chunks::Fit fit;
        test.places(fit, data + chunk);
        for (typename Chunks::Bits bits = Chunks::bits(fit); bits != 0; bits &= bits - 1) {
            ++fits;
            std::size_t place = chunk + static_cast<std::size_t>(std::countr_zero(bits));
            if (holds(place)) return place;
        }
        return std::string_view::npos;
    };
    auto findInStep = [&](std::size_t step) {
        if (test.stepHolds(data + step))
            for (std::size_t k = 0; k != kChunksPerStep; ++k)
                if (std::size_t found = findInChunk(step + k * kChunkSize); found != std::string_view::npos)
                    return found;
        return std::string_view::npos;
    };
    const std::size_t places = text.size() - upperPhone.size() + 1;
    std::size_t at = 0;
    // A step's chunks are tested together and their results joined, so
    // that a step where nothing fits, nearly every one, costs one branch.
    // Where something fits, its chunks are tested again one by one; the
    // results are never kept in memory (which a Windows build cannot keep
    // aligned for AVX).
    for (; at + kStepSize <= places; at += kStepSize)
        if (std::size_t found = findInStep(at); found != std::string_view::npos) return found;
    // The places left, in one more step that ends with them and so goes over
    // some of the last: those hold nothing that is looked for, so what this
    // step finds first lies beyond them.
    if (at < places && places >= kStepSize) {
        if (std::size_t found = findInStep(places - kStepSize); found != std::string_view::npos) return found;
        at = places;
    }
    for (; at + kChunkSize <= places; at += kChunkSize)
        if (std::size_t found = findInChunk(at); found != std::string_view::npos) return found;
    for (; at < places; ++at)
        if (holds(at)) return at;
    // The phone cannot start in its own length from the end; a NUL or
    // Ctrl-Z can still lie there.
    if constexpr (kStopAtDropped)
        for (; at < text.size(); ++at)
            if (isNulOrCtrlZ(data[at])) return at;
    return std::string_view::npos;
}

// Each search built for AVX2 and plain, the one for this processor called.
template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
KESTRAN_AVX512_LOOP std::size_t findWithAvx512(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<Avx512Chunks, kFold, kTested, kAtDropped>(text, phone, fits);
}

template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
KESTRAN_AVX2_LOOP std::size_t findWithAvx2(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<Avx2Chunks, kFold, kTested, kAtDropped>(text, phone, fits);
}

template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
KESTRAN_PLAIN_LOOP std::size_t findPlain(std::string_view text, const PhoneTest& phone, std::size_t& fits) {
    return findFirstPlace<PlainChunks, kFold, kTested, kAtDropped>(text, phone, fits);
}

template <CaseFold kFold, TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
std::size_t findFolded(std::string_view text, const PhoneTest& phone, Loop loop, std::size_t& fits) {
    switch (runningLoop(loop)) {
    case WideLoop::Avx512:
        return findWithAvx512<kFold, kTested, kAtDropped>(text, phone, fits);
    case WideLoop::Avx2:
        return findWithAvx2<kFold, kTested, kAtDropped>(text, phone, fits);
    case WideLoop::None:
        break;
    }
    return findPlain<kFold, kTested, kAtDropped>(text, phone, fits);
}

template <TestedBytes kTested, AtNulOrCtrlZ kAtDropped>
std::size_t findInLoop(std::string_view text, const PhoneTest& phone, Loop loop, std::size_t& fits) {
    if (foldFor(phone, kTested) == CaseFold::On)
        return findFolded<CaseFold::On, kTested, kAtDropped>(text, phone, loop, fits);
    return findFolded<CaseFold::Off, kTested, kAtDropped>(text, phone, loop, fits);
}

}  // namespace

PhoneTest::PhoneTest(std::string_view upperPhone) : upper(upperPhone) {
    if (upper.empty()) return;  // never searched for
    const std::size_t last = upper.size() - 1;
    std::size_t group = last;
    while (group > 0 && isLetterOrDigit(upper[group - 1])) --group;
    middle = isLetterOrDigit(upper[last]) && group != 0 && group != last ? group : upper.size() / 2;
    letterAtEnds = isUpperLetter(upper.front()) || isUpperLetter(upper.back());
    letterInMiddle = isUpperLetter(upper[middle]);
}

std::size_t findPhone(std::string_view text, const PhoneTest& phone, const Search& search, std::size_t& fits) {
    const bool middle = search.tested == TestedBytes::EndsAndMiddle;
    if (search.atDropped == AtNulOrCtrlZ::Stop)
        return middle ? findInLoop<TestedBytes::EndsAndMiddle, AtNulOrCtrlZ::Stop>(text, phone, search.loop, fits)
                      : findInLoop<TestedBytes::Ends, AtNulOrCtrlZ::Stop>(text, phone, search.loop, fits);
    return middle ? findInLoop<TestedBytes::EndsAndMiddle, AtNulOrCtrlZ::GoOn>(text, phone, search.loop, fits)
                  : findInLoop<TestedBytes::Ends, AtNulOrCtrlZ::GoOn>(text, phone, search.loop, fits);
}

}  // namespace kestran
