// Replaying a session script into the window: all or nothing, as one step
// or a step a call, with its progress reported after every call.
#include <cstring>
#include <optional>
#include <vector>

#include "app/controlUnit.h"

namespace {

// Thrown through the replay when its progress answers Cancel.
struct TReplayCancelled {};

// The session's script names a picture file as found, beside the replayed
// script, so that it stands on its own.
script::TCall AsNoted(const script::TCall& call, const std::string& folder) {
  script::TCall noted = call;
  if (!noted.File.empty() && noted.File.front() != '/' && !folder.empty())
    noted.File = folder + "/" + noted.File;
  return noted;
}

// Where a replayed call can have changed pixels: inside the rectangle that
// the surface reports for a shape that ran through, inside its clip for
// any other clipped call; anywhere for "clear" and a picture copy.
std::optional<TRect> ChangedBy(const script::TCall& call, const TCorvex& s) {
  using script::TCallKind;
  switch (call.Kind) {
    case TCallKind::Clear:
    case TCallKind::Picture: return std::nullopt;
    case TCallKind::FloodFill: return s.ClipRect();
    default: {
      if (call.Raises) return s.ClipRect();
      TRect r;
      IntersectRects(s.ChangedRect(), s.ClipRect(), r);
      return r;
    }
  }
}

std::vector<uint32_t> StoreOf(const TCorvex& s) {
  if (s.Height() <= 0) return {};
  const uint32_t* store = s.ScanLine(s.Height() - 1);  // bottom-up: the last row is first
  return std::vector<uint32_t>(store, store + size_t(s.Width()) * size_t(s.Height()));
}

void PutStore(TCorvex& s, const std::vector<uint32_t>& store) {
  if (s.Height() > 0) std::memcpy(s.ScanLine(s.Height() - 1), store.data(), store.size() * 4);
}

}  // namespace

bool TToolController::ReplayScript(const script::TCheckedScript& Script,
                                   const script::TReplayOptions& Options, TReplaySteps Steps,
                                   const TReplayProgress& Progress) {
  // Drawn once, on the work surface itself: a failure or Cancel puts the
  // pixels back and rolls the session back to where it was.
  const TSession::TMark mark = Session.Mark();
  const std::vector<uint32_t> before = StoreOf(*WorkSurface);
  bool cancelled = false;
  try {
    ReplayCalls(Script, Options, Steps, Progress);
    Session.Commit();
  } catch (const TReplayCancelled&) {
    cancelled = true;
  } catch (...) {
    PutStore(*WorkSurface, before);
    Session.RollBack(mark);
    throw;
  }
  if (cancelled) {
    PutStore(*WorkSurface, before);
    Session.RollBack(mark);
  }
  // The tools go on with their own clip, not the script's last one.
  WorkSurface->SetClipRect(ClipActive ? ClipArea : FullRect);
  ChangedArea = FullRect;
  RefreshView();
  return !cancelled;
}

void TToolController::ReplayCalls(const script::TCheckedScript& Script,
                                  const script::TReplayOptions& Options, TReplaySteps Steps,
                                  const TReplayProgress& Progress) {
  const size_t total = Script.CallCount();
  if (Progress && !Progress(0, total)) throw TReplayCancelled{};
  script::TReplayOptions each = Options;
  each.OnCall = [&](const script::TCall& call, size_t done) {
    Session.NoteCall(AsNoted(call, Options.Folder));
    if (Steps == TReplaySteps::EachCall) Session.EndEvent(false, ChangedBy(call, *WorkSurface));
    if (Options.OnCall) Options.OnCall(call, done);
    if (Progress && !Progress(done, total)) throw TReplayCancelled{};
  };
  script::Replay(Script, *WorkSurface, each);
  Session.EndEvent(false);  // the one step of AllInOne
}
