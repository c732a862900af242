// The licence agreement shown on the first start and from the About dialog, as Markdown.
#include <string>

#include "app/agreement.h"

namespace mirsel {

// Hands out a reference to one string shared by all callers; agreementDoc parses it once, so the
// text must not depend on anything that changes while the program runs. The version in its second
// paragraph is written out by hand and has to be kept equal to kAgreementVersion. agreementNeeded
// compares that constant and not this text, so changed terms are put to users again only when the
// constant changes too.
const std::string& agreementText() {
  // A raw string: line breaks, quotes and backslashes reach the Markdown parser as typed, and a
  // source comment placed inside would be shown to the user. It ends at the first closing
  // parenthesis directly followed by a double quote, so the terms must not contain that pair; the
  // reverse order, as after "the software" in section 1, is harmless. The heading starts right
  // behind the opening parenthesis so that the text has no empty first line, and the blank lines
  // between paragraphs matter, since Markdown joins adjacent lines into one paragraph.
  static const std::string text = R"(# Mirsel Licence Agreement

Version 1.1.2

Please read this agreement carefully. By choosing "I agree" you accept its terms. If you do not accept them, choose "I do not agree": Mirsel then closes and nothing is installed or changed on your computer.

## 1. What this agreement covers

This agreement covers the Mirsel program, its built-in tool, material and machine libraries, its post processors, its example projects, its help and any updates to them that you receive (together "the software").

## 2. Your licence

You may install and use the software on computers that you own or control, for your own work and for the work you do for others. You may make copies of the software for backup. The projects, drawings, toolpaths and G-code files that you make with the software are yours, and you may use, sell and share them freely.

## 3. What you may not do

- You may not sell, rent or lend the software itself, or pass it off as your own.
- You may not remove or change the notices of copyright in the software.
- You may not use the software in a way that breaks the law that applies to you.

## 4. Machines are dangerous

Computer-controlled routers, mills and lasers can injure people and damage property. The software writes instructions that a machine follows without question. It is your responsibility to:

- check every toolpath and every G-code file before you run it, in the preview and on the machine with the spindle off where you can;
- set up your machine, its limits, its tools, feeds and speeds for the material you cut;
- stay with the machine while it runs, keep the emergency stop within reach, and wear the protection your machine and material call for;
- never leave a laser running unattended, and keep a fire extinguisher at hand.

Example projects, built-in tools and default feeds and speeds are for reference only. They were picked to show what the software does, not for your machine or your material.

## 5. Information the software sends

The software works without an account. It fetches example projects and looks for updates only when you ask it to or when you allow it in the preferences. When it does, it sends no more than the request itself needs. Crash reports are sent only after you agree to send them, and you can see what a report holds before it is sent.

## 6. Updates

Updates may change what the software does, and may come with a new version of this agreement. When the agreement changes you are asked to read and accept it again.

## 7. No warranty

The software is provided "as is", without warranty of any kind, express or implied, including but not limited to the warranties of merchantability, fitness for a particular purpose and non-infringement. You use it at your own risk.

## 8. Limitation of liability

To the extent the law allows, the makers of the software are not liable for any damage or loss that arises from its use or from the inability to use it, including damage to machines, tools, materials, work pieces or other property, lost work and lost profits, even when they have been told that such damage may occur.

## 9. Ending this agreement

This agreement lasts until it ends. It ends on its own if you break its terms; you can end it at any time by removing the software from your computers. When it ends you must stop using the software. The files you made with it stay yours.

## 10. The whole agreement

This is the whole agreement between you and the makers of the software about the software. If a part of it cannot be enforced, the rest still applies.

Thank you for choosing Mirsel.
)";
  // The string is static, so the reference stays valid after the return.
  return text;
}

}  // namespace mirsel
