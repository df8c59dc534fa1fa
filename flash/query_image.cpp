#include "flash/query_image.h"

#include <cstring>

#include "flash/card_search.h"
#include "flash/settings_image.h"

namespace {

// Offsets of the image.
constexpr uint32_t kReserved0 = 0;
constexpr uint32_t kReserved1 = 4;
constexpr uint32_t kScorefile = 8;
constexpr uint32_t kSortKey = 12;
constexpr uint32_t kSortDirection = 16;
constexpr uint32_t kConditions = 20;
constexpr uint32_t kConditionSize = 104;
constexpr uint32_t kCount = 1060;
constexpr uint32_t kDisplayFirst = 1064;
constexpr uint32_t kDisplaySecond = 1068;
constexpr uint32_t kDisplayCount = 1072;
// Inside a condition.
constexpr uint32_t kCondReserved = 0;
constexpr uint32_t kCondKind = 4;
constexpr uint32_t kCondOperator = 8;
constexpr uint32_t kCondValue = 12;
constexpr uint32_t kCondValue2 = 16;
constexpr uint32_t kCondText = 20;
constexpr uint32_t kCondConnector = 100;

constexpr int32_t kLastKind = 25;
constexpr int32_t kMaxDisplayCount = 2;

void Put(uint8_t* p, int32_t v) { PutImageWord(p, static_cast<uint32_t>(v)); }
int32_t Get(const uint8_t* p) { return static_cast<int32_t>(GetImageWord(p)); }

bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

}  // namespace

void InitFlashQuery(FlashQueryRecord* query) {
  *query = FlashQueryRecord{};
  query->count = 1;
  query->conditions[0].kind = kQueryAllCards;
  query->conditions[0].value = -3;
  query->sortDescending = 1;
  query->displayFirst = kQueryHeadword;
  query->displaySecond = kQueryPron;
  query->displayCount = 2;
}

void EncodeFlashQuery(const FlashQueryRecord* q, uint8_t out[kFlashQuerySize]) {
  std::memset(out, 0, kFlashQuerySize);
  Put(out + kReserved0, q->reserved[0]);
  Put(out + kReserved1, q->reserved[1]);
  Put(out + kScorefile, q->scorefile);
  Put(out + kSortKey, q->sortKey);
  Put(out + kSortDirection, q->sortDescending);
  for (uint32_t i = 0; i < kQueryConditionMax; ++i) {
    const FlashQueryCondition& c = q->conditions[i];
    uint8_t* p = out + kConditions + i * kConditionSize;
    Put(p + kCondReserved, c.reserved);
    Put(p + kCondKind, c.kind);
    Put(p + kCondOperator, c.op);
    Put(p + kCondValue, c.value);
    Put(p + kCondValue2, c.value2);
    PutImageText(p + kCondText, c.text, kQueryTextMax);
    Put(p + kCondConnector, c.connector);
  }
  Put(out + kCount, q->count);
  Put(out + kDisplayFirst, q->displayFirst);
  Put(out + kDisplaySecond, q->displaySecond);
  Put(out + kDisplayCount, q->displayCount);
}

int DecodeFlashQuery(const uint8_t* image, uint32_t size, FlashQueryRecord* query) {
  InitFlashQuery(query);
  if (!image || size != kFlashQuerySize) return 1;
  const int32_t count = Get(image + kCount);
  const int32_t displayCount = Get(image + kDisplayCount);
  // The count bounds the search's loop over the conditions.
  if (!Within(count, 1, static_cast<int32_t>(kQueryConditionMax)) || !Within(displayCount, 0, kMaxDisplayCount))
    return 1;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = image + kConditions + i * kConditionSize;
    if (!Within(Get(p + kCondKind), 0, kLastKind) || !Within(Get(p + kCondConnector), 0, kQueryOr)) return 1;
  }
  FlashQueryRecord q{};
  q.reserved[0] = Get(image + kReserved0);
  q.reserved[1] = Get(image + kReserved1);
  q.scorefile = Get(image + kScorefile);
  q.sortKey = Get(image + kSortKey);
  q.sortDescending = Get(image + kSortDirection);
  for (uint32_t i = 0; i < kQueryConditionMax; ++i) {
    FlashQueryCondition& c = q.conditions[i];
    const uint8_t* p = image + kConditions + i * kConditionSize;
    c.reserved = Get(p + kCondReserved);
    c.kind = Get(p + kCondKind);
    c.op = Get(p + kCondOperator);
    c.value = Get(p + kCondValue);
    c.value2 = Get(p + kCondValue2);
    GetImageText(p + kCondText, c.text, kQueryTextMax);
    c.connector = Get(p + kCondConnector);
  }
  q.count = count;
  q.displayFirst = Get(image + kDisplayFirst);
  q.displaySecond = Get(image + kDisplaySecond);
  q.displayCount = displayCount;
  *query = q;
  return 0;
}
