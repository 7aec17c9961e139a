// Controls and input dispatch: the control request record, the hot-spot
// registry and its dispatcher, push buttons, option buttons and check boxes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kernel/Common.h"
#include "kernel/graphics/Graphics.h"

namespace vexo {

struct Kernel;

// ---------------------------------------------------------------------------
// Control request record
// ---------------------------------------------------------------------------

constexpr int kPictureNameLength = 77;

struct ControlRequest {
  int16_t DrawOnly = 0;
  int16_t Register = 0;
  int16_t ControlSpare = 0;
  int16_t Redraw = 0;
  int16_t KeepRequest = 0;
  int16_t TabStop = -1;
  int16_t Enabled = -1;
  int16_t FocusMark = -1;
  int16_t PollOnce = 0;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t PressState = 0;
  int16_t NoUncheck = 0;
  int16_t Height = 0;
  int16_t Width = 0;
  int16_t Style = 2;
  int16_t DefaultRing = 0;
  int32_t Colours = 0;
  int16_t Value = 0;
  int16_t Outline = 0;
  int16_t FontNumber = 0;
  int16_t GroupFrame = 0;
  int16_t JumpTo = 0;
  int16_t RoundLook = 0;
  int16_t HotKey = 0;
  int16_t ButtonPicture = 0;
  int16_t PictureDX = 0;
  int16_t PictureDY = 0;
  int16_t PictureMode = 0;
  FixedText<kPictureNameLength> PictureName;
};

// ---------------------------------------------------------------------------
// Hot-spot registry
// ---------------------------------------------------------------------------

constexpr int kHotSpots = 255;

struct HotSpot {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  int16_t window = 0;
  int16_t entry = 0;
  int16_t enabled = 0;
  int16_t tab_stop = 0;
};

// Registry commands.
enum HotSpotCommandCode : int16_t {
  kRegisterHotSpot = -1,
  kMouseHit = -2,
  kRemoveWindowHotSpots = -3,
  kFocusNext = -4,
  kFocusPrevious = -5,
  kSelectWindow = -6,
  kRegisterWindow = -7,
  kEnableHotSpot = -8,
  kDisableHotSpot = -9,
  kUpdateHotSpot = -10,
  kJumpToControl = -11,
  kQueryHotSpot = -12,
};

struct Registry {
  bool table_exists = false;
  std::array<HotSpot, kHotSpots + 1> HotSpotTable{};  // entries 1 ... 255
  int16_t HotSpotCommand = 0;
  int16_t HotSpotLeft = 0, HotSpotTop = 0, HotSpotRight = 0, HotSpotBottom = 0;
  int16_t NewLeft = 0, NewTop = 0, NewRight = 0, NewBottom = 0;
  int16_t HotSpotEnabled = -1;
  int16_t HotSpotTabStop = -1;
  int16_t HotSpotIndex = 0;
  int16_t CurrentControl = 0;
  int16_t MovedLeft = 0, MovedTop = 0, MovedRight = 0, MovedBottom = 0;
  int16_t LastKey = 0;
  int16_t RangeFirst = 0, RangeLast = 0, RangeBase = 0;
  int16_t title_inset = 0;
  int16_t search_base = 0;
  int16_t DispatchResult = 0;
};

int16_t HotSpotDispatch(Kernel& k);
// Puts the registry's shared variables into their idle state.
void ResetRegistryVariables(Kernel& k);
int16_t WaitMouseRelease(Kernel& k);
void ErrorSound(Kernel& k);

// ---------------------------------------------------------------------------
// Push buttons, option buttons and check boxes
// ---------------------------------------------------------------------------

// Working state the push button keeps between calls.
struct PushButtonState {
  int16_t L = 0, T = 0, R = 0, B = 0;
  ScreenBlock buffer;
  int16_t tracking = 0;
};

struct ControlState {
  ControlRequest request;
  PushButtonState button;
};

int16_t PushButton(Kernel& k, std::string_view caption);
// The focus rectangle of the push button at left, top, right, bottom: the
// dotted outline three pixels inside its face, or (shown false) the face's
// colour in its place; drawn with the pointer hidden.
void PushButtonFocus(Kernel& k, int16_t left, int16_t top, int16_t right, int16_t bottom, bool shown);
int16_t ButtonFace(Kernel& k, std::string_view caption);
int16_t OptionButton(Kernel& k, std::string_view caption);
int16_t RoundOption(Kernel& k, std::string_view caption);

// The request for a control at (x, y), width by height, as the dialog and
// the message box fill it: a tab stop, enabled, with a focus mark, polled
// until operated, neither drawn, registered nor redrawn until the caller
// says; in character set 1 and the face's colours, not pressed, no hot key.
// A push button is raised (Style 2) and outlined, with no picture, default
// ring or jump. An option is round, its mark a dot (Style 1), without
// outline or group frame, in a group where the selected one cannot be
// unchecked, with the value given.
void SetPushButtonRequest(Kernel& k, int16_t x, int16_t y, int16_t width, int16_t height);
void SetOptionRequest(Kernel& k, int16_t x, int16_t y, int16_t width, int16_t height, int16_t value);

// Shared by the control procedures.
// Which fields the record's reset covers: the push button also clears
// Value, the option control NoUncheck and GroupFrame.
enum class ControlKind { kPushButton, kOption };
// The end of every control call: resets the request record, keeps it for
// this once or for good, as KeepRequest says.
void FinishControlRequest(Kernel& k, ControlKind kind);
// The face colour of the control in the request record.
int32_t ControlFaceColour(const Kernel& k);
// Sets HotSpotCommand and runs the dispatcher; returns DispatchResult.
int16_t IssueHotSpotCommand(Kernel& k, int16_t command);

}  // namespace vexo
