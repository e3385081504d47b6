// Operations that this build does not carry yet answer through the frame with a clear refusal.
#include "protocol/operations.h"

namespace tavox::protocol {
namespace {
// Sets both outputs and nothing else, so a caller's earlier result is always overwritten. The
// stubs leave their channel parameter unnamed: nothing is sent, and the channel's status fields
// stay as they were.
void NotBuilt(std::int32_t& result, std::string& text) {
    // The operations that talk to the programmer report this same code with "communication error",
    // so only the text tells a refusal from a real time-out.
    result = progTimeOutErr;
    text = "not supported";
}
}  // namespace

// A program may hold one definition of each signature, so a stub must leave this list once the
// file with the working operation is linked in.
void InitChannel(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void CheckProgrammer(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void GetFileNames(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void CheckAfile(TUSBreader&, const std::string&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void OpenAfile(TUSBreader&, const std::string&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void GetFileState(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void CloseAfile(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void DeleteAfile(TUSBreader&, const std::string&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void DownloadFile(TUSBreader&, const std::string&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void GetProjParams(TUSBreader&, const std::string&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void StartCycle(TUSBreader&, Cycle, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
// With no result or text to refuse through, the poll does nothing: StatusCode and StatusText keep
// their last values.
void PollStatus(TUSBreader&) {}
void EraseDevice(TUSBreader&, Erase, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void CheckDevice(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void DownFileBlock(TUSBreader&, Area, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
// The buffer is not written, so its bytes mean nothing unless the result is checked first.
void UpFileBlock(TUSBreader&, Area, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void DownOverBlock(TUSBreader&, Area, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void DownProgBlock(TUSBreader&, Area, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void ReadBackChip(TUSBreader&, Area, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
// The value output also stays as the caller left it.
void GetFuses(TUSBreader&, std::uint32_t, std::int32_t&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void GetTargVolt(TUSBreader&, std::int32_t&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }
void ReleaseTarget(TUSBreader&, std::int32_t& r, std::string& t) { NotBuilt(r, t); }

}  // namespace tavox::protocol
