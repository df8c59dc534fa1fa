#include "flashui/transfer_questions.h"

#include <string>

#include "engine/entry_fetch.h"
#include "engine/entry_formatter.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/search_results.h"
#include "engine/text_buffer.h"
#include "flash/exchange_import.h"
#include "flashui/card_screens_state.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/engine_lock.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_dialog.h"

namespace {

// The Field controls show the dictionary font at this size.
constexpr uint16_t kQuestionTextSize = 14;

// What one question shows and how it ends, handed to its dialog.
struct QuestionRecord {
  TransferWorker* worker;
  INT_PTR stopAnswer;
  INT_PTR closeAnswer;
  const WCHAR* first;   // the card's text, the imported card's, the sample
  const WCHAR* second;  // the stored card's
  const SearchResultList* entries;
  uint32_t count;
};

QuestionRecord* Record(HWND dialog) { return reinterpret_cast<QuestionRecord*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

INT_PTR RunQuestion(int templateId, DLGPROC proc, HWND owner, QuestionRecord* q) {
  TransferWorker* worker = q->worker;
  if (worker) {
    if (worker->stopping) return q->stopAnswer;
    worker->questionStop = q->stopAnswer;
  }
  const INT_PTR answer = DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(templateId), owner, proc,
                                         reinterpret_cast<LPARAM>(q));
  return answer < 0 ? q->closeAnswer : answer;
}

// Every question starts full screen and becomes its worker's question; one
// that starts after the worker was told to stop ends at once.
void QuestionStarted(HWND dialog, LPARAM param) {
  auto* q = reinterpret_cast<QuestionRecord*>(param);
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  InitFullScreenDialog(dialog);
  if (!q->worker) return;
  q->worker->question = dialog;
  if (q->worker->stopping) EndDialog(dialog, q->stopAnswer);
}

void QuestionEnded(HWND dialog) {
  QuestionRecord* q = Record(dialog);
  if (!q || !q->worker) return;
  HWND self = dialog;
  q->worker->question.compare_exchange_strong(self, nullptr);
}

void SetField(HWND dialog, int id, const WCHAR* text) {
  SetUpCardField(dialog, id, kQuestionTextSize, false, false);
  SendDlgItemMessageW(dialog, id, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text ? text : u""));
}

bool ConfirmStop(HWND dialog) {
  return MessageBoxW(dialog, u"Are you sure you want to cancel this import?", u"Cancel Import",
                     MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool DontAskAgain(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// ---- Ambiguous Card ----
void ShowAmbiguousEntry(HWND dialog, int32_t index) {
  const QuestionRecord* q = Record(dialog);
  const auto count = static_cast<int32_t>(q->count);
  TransferState.entryIndex = index;
  std::u16string text;
  {
    EngineLockGuard lock;
    DictEngine* engine = AppEngine();
    SearchResultItem item{};
    MemHandle* h = engine ? NewMemHandle(64) : nullptr;
    if (h && GetResultListItem(engine, q->entries, static_cast<uint32_t>(index), &item) == 0) {
      EntryFetchRequest request{};
      request.slot = item.first & kResultSlotMask;
      request.entry = item.entry;
      request.options = AmbiguousEntryOptions(GetPref(engine, kPrefDisplayMode), GetPref(engine, kPrefOtherFormBracket));
      TextBuffer tb{};
      tb.handle = h;
      FetchDictEntryText(engine, &request, &tb);
      if (const auto* locked = static_cast<const WCHAR*>(LockMemHandle(h))) {
        text = locked;
        UnlockMemHandle(h);
      }
    }
    FreeMemHandle(h);
  }
  SendDlgItemMessageW(dialog, kAmbiguousCardDefinition, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text.c_str()));
  ShowDlgItem(dialog, kAmbiguousCardPrevious, index != 0);
  ShowDlgItem(dialog, kAmbiguousCardNext, index < count - 1);
  const std::string counter = std::to_string(index + 1) + "/" + std::to_string(count);
  SetDlgItemTextW(dialog, kAmbiguousCardCounter, std::u16string(counter.begin(), counter.end()).c_str());
}

void StartAmbiguous(HWND dialog, LPARAM param) {
  QuestionStarted(dialog, param);
  const QuestionRecord* q = Record(dialog);
  SetField(dialog, kAmbiguousCardText, q->first);
  SetUpCardField(dialog, kAmbiguousCardDefinition, kQuestionTextSize, false, false);
  SetCardToolImage(dialog, kAmbiguousCardPrevious, kToolImageUp);
  SetCardToolImage(dialog, kAmbiguousCardNext, kToolImageDown);
  ShowAmbiguousEntry(dialog, 0);
}

void AmbiguousCommand(HWND dialog, int id) {
  const bool dontAsk = DontAskAgain(dialog, kAmbiguousCardDontAsk);
  switch (id) {
    case kAmbiguousCardSelect:
      EndDialog(dialog, dontAsk ? INT_PTR{kAnswerUseFirstAll} : INT_PTR{TransferState.entryIndex});
      break;
    case kAmbiguousCardSkip: EndDialog(dialog, INT_PTR{dontAsk ? kAnswerSkipAll : kAnswerSkipCard}); break;
    case kAmbiguousCardStop:
      if (ConfirmStop(dialog)) EndDialog(dialog, kAmbiguousStopAnswer);
      break;
    case IDOK: EndDialog(dialog, kAmbiguousCloseAnswer); break;
    default: break;
  }
}

void AmbiguousTap(HWND dialog, int id) {
  const auto count = static_cast<int32_t>(Record(dialog)->count);
  int32_t index = TransferState.entryIndex;
  if (id == kAmbiguousCardPrevious && index > 0) --index;
  else if (id == kAmbiguousCardNext && index < count - 1)
    ++index;
  else
    return;
  ShowAmbiguousEntry(dialog, index);
}

// ---- Duplicate Card ----
void DuplicateCommand(HWND dialog, int id) {
  const bool dontAsk = DontAskAgain(dialog, kDuplicateCardDontAsk);
  switch (id) {
    case kDuplicateCardSkip: EndDialog(dialog, dontAsk ? 4 : 0); break;
    case kDuplicateCardReplace: EndDialog(dialog, dontAsk ? 5 : 2); break;
    case kDuplicateCardAllow: EndDialog(dialog, dontAsk ? 6 : 3); break;
    case kDuplicateCardStop:
      if (ConfirmStop(dialog)) EndDialog(dialog, kDuplicateStopAnswer);
      break;
    case IDOK: EndDialog(dialog, kDuplicateCloseAnswer); break;
    default: break;
  }
}

// ---- Encoding Check ----
// The field shows no TAB: the columns of a text line are set apart by
// blanks, so that the words read as words.
std::u16string ReadableSample(const WCHAR* sample) {
  std::u16string text;
  for (const WCHAR* p = sample; p && *p; ++p) {
    if (*p == u'\t') text += u"  ";
    else
      text += *p;
  }
  return text;
}

void EncodingCommand(HWND dialog, int id) {
  switch (id) {
    case kEncodingCheckYes: EndDialog(dialog, 0); break;
    case kEncodingCheckNo: EndDialog(dialog, 1); break;
    case IDOK: EndDialog(dialog, kEncodingCloseAnswer); break;
    default: break;
  }
}

// What the three procedures share: the start, the end, WM_CLOSE.
INT_PTR QuestionMessage(HWND dialog, UINT message, WPARAM wParam, INT_PTR closeAnswer,
                        void (*command)(HWND, int)) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) command(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, closeAnswer); return TRUE;
    case WM_DESTROY: QuestionEnded(dialog); return FALSE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR AskAmbiguousCard(TransferWorker* worker, HWND owner, const WCHAR* cardText, const SearchResultList* entries,
                         uint32_t count) {
  QuestionRecord q{worker, kAmbiguousStopAnswer, kAmbiguousCloseAnswer, cardText, nullptr, entries, count};
  return RunQuestion(kAmbiguousCardDialogId, AmbiguousCardDlgProc, owner, &q);
}

INT_PTR AskDuplicateCard(TransferWorker* worker, HWND owner, const WCHAR* imported, const WCHAR* existing) {
  QuestionRecord q{worker, kDuplicateStopAnswer, kDuplicateCloseAnswer, imported, existing, nullptr, 0};
  return RunQuestion(kDuplicateCardDialogId, DuplicateCardDlgProc, owner, &q);
}

INT_PTR AskEncodingCheck(TransferWorker* worker, HWND owner, const WCHAR* sample) {
  QuestionRecord q{worker, kEncodingStopAnswer, kEncodingCloseAnswer, sample, nullptr, nullptr, 0};
  return RunQuestion(kEncodingCheckDialogId, EncodingCheckDlgProc, owner, &q);
}

INT_PTR AmbiguousCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    StartAmbiguous(dialog, lParam);
    return TRUE;
  }
  if (message == WM_NOTIFY && lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == kTapholdTapCode) AmbiguousTap(dialog, static_cast<int>(header->idFrom));
    return TRUE;
  }
  return QuestionMessage(dialog, message, wParam, kAmbiguousCloseAnswer, AmbiguousCommand);
}

INT_PTR DuplicateCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    QuestionStarted(dialog, lParam);
    const QuestionRecord* q = Record(dialog);
    SetField(dialog, kDuplicateCardImported, q->first);
    SetField(dialog, kDuplicateCardExisting, q->second);
    return TRUE;
  }
  return QuestionMessage(dialog, message, wParam, kDuplicateCloseAnswer, DuplicateCommand);
}

INT_PTR EncodingCheckDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    QuestionStarted(dialog, lParam);
    SetField(dialog, kEncodingCheckSample, ReadableSample(Record(dialog)->first).c_str());
    return TRUE;
  }
  return QuestionMessage(dialog, message, wParam, kEncodingCloseAnswer, EncodingCommand);
}

bool EndWorkerQuestion(TransferWorker* worker) {
  HWND question = worker ? worker->question.load() : nullptr;
  if (!question) return false;
  EndDialog(question, worker->questionStop);
  return true;
}
