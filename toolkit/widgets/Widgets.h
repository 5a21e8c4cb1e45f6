#pragma once
// The toolkit's control classes on Qt 6 Widgets, one header per part:
//
//   Components.h      components with owners, controls, the container base
//   ScreenImage.h     the screen image that graphic controls and forms show
//   GraphicControl.h  the graphic control with its screen image; paint box
//   Bevel.h           the bevel of buttons and frames
//   Form.h            the form
//   StdControls.h     label, static text, up-down, check box, radio group
//   Dialogs.h         the open and save dialogs
//   Progress.h        the progress box of a long piece of work
//   Question.h        the Save / Discard / Cancel question
//   Application.h     application object, message loop, exception reports
//   QtTextEngine.h    fonts and the text engine behind TCanvas text
//
// Including this header gives all of them.
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/Bevel.h"
#include "toolkit/widgets/Components.h"
#include "toolkit/widgets/Dialogs.h"
#include "toolkit/widgets/Form.h"
#include "toolkit/widgets/GraphicControl.h"
#include "toolkit/widgets/Progress.h"
#include "toolkit/widgets/QtTextEngine.h"
#include "toolkit/widgets/Question.h"
#include "toolkit/widgets/ScreenImage.h"
#include "toolkit/widgets/StdControls.h"
