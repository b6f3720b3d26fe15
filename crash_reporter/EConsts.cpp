/*
 * Holds two constant string tables that the rest of the crash reporter reads purely by position:
 * wording shown to people, and fixed identifiers for the general report fields. Nothing here runs;
 * the tables are static data and stay unchanged while the program runs. The header must be
 * included here, because its extern declarations give these const arrays external linkage, which a
 * const object at namespace scope would otherwise lack.
 */
#include "EConsts.h"

namespace crash_reporter {

// The position is the index, so inserting, removing or reordering an entry shifts every later text
// away from the numbers its users and TextIndex hold. A forgotten comma does the same, since
// adjacent literals merge into one; the array size then leaves a null pointer at the end instead
// of a compile error. Equal wordings such as "&OK" at 14 and 83 keep separate slots, so each can
// be customised alone.
const char* const DefaultTexts[kTextCount] = {
    "Information.",  // 0
    "Question.",  // 1
    "Error.",  // 2
    "An error has occurred during program execution.\r\nPlease read the following information for further details.",  // 3
    "General",  // 4
    "General Information",  // 5
    "Call Stack",  // 6
    "Call Stack Information",  // 7
    "Modules",  // 8
    "Modules Information",  // 9
    "CPU",  // 10
    "CPU Information",  // 11
    "Other",  // 12
    "Other Information",  // 13
    "&OK",  // 14
    "&Terminate",  // 15
    "&Restart",  // 16
    "&Details",  // 17
    "&Send this error via Internet",  // 18
    "&Attach a Screenshot image",  // 19
    "&Copy to Clipboard",  // 20
    "Go to the Support Page",  // 21
    "Application",  // 22
    "Start Date",  // 23
    "Name/Description",  // 24
    "Version Number",  // 25
    "Parameters",  // 26
    "Compilation Date",  // 27
    "Exception",  // 28
    "Date",  // 29
    "Address",  // 30
    "Module",  // 31
    "Type",  // 32
    "Message",  // 33
    "Active Controls",  // 34
    "Form Class",  // 35
    "Form Text",  // 36
    "Control Class",  // 37
    "Control Text",  // 38
    "Computer",  // 39
    "Name",  // 40
    "User",  // 41
    "Total Memory",  // 42
    "Free Memory",  // 43
    "Total Disk",  // 44
    "Free Disk",  // 45
    "System Up Time",  // 46
    "Processor",  // 47
    "Display Mode",  // 48
    "Operating System",  // 49
    "Type",  // 50
    "Build #",  // 51
    "Update",  // 52
    "Language",  // 53
    "Network",  // 54
    "IP Address",  // 55
    "Submask",  // 56
    "Gateway",  // 57
    "DNS 1",  // 58
    "DNS 2",  // 59
    "DHCP",  // 60
    "Custom Information",  // 61
    "Address",  // 62
    "Module",  // 63
    "Unit",  // 64
    "Class",  // 65
    "Procedure/Method",  // 66
    "Line",  // 67
    "Main",  // 68
    "Exception Thread",  // 69
    "Running Thread",  // 70
    "Calling Thread",  // 71
    "ID",  // 72
    "Priority",  // 73
    "Class",  // 74
    "Send.",  // 75
    "Message",  // 76
    "Resolving DNS...",  // 77
    "Connecting with server...",  // 78
    "Connected with server.",  // 79
    "Sending message...",  // 80
    "Request",  // 81
    "Please describe the steps to reproduce the error:",  // 82
    "&OK",  // 83
    "Handle",  // 84
    "Name",  // 85
    "Description",  // 86
    "Version",  // 87
    "Size",  // 88
    "Modified",  // 89
    "Path",  // 90
    "Registers",  // 91
    "Stack",  // 92
    "Memory Dump",  // 93
    "The message was sent successfully.",  // 94
    "Sorry, sending the message didn't work.",  // 95
};

// Entry order fixes the selection bits: "Exception|Address" is bit 6, mask 0x40, and
// "Network|DHCP" is bit 32, mask 0x100000000, so a mask needs more than 32 bits. The entries
// follow the order of texts 22 to 60, where a heading precedes each section's labels. A field's
// label is therefore at its index plus 23 plus the number of sections before its own: field 6
// gives 6 + 23 + 1 = 30, "Address".
const char* const ReportFieldIds[kReportFieldCount] = {
    "Application|Start Date",  // 0
    "Application|Name",  // 1
    "Application|Version Number",  // 2
    "Application|Parameters",  // 3
    "Application|Compilation Date",  // 4
    "Exception|Date",  // 5
    "Exception|Address",  // 6
    "Exception|Module",  // 7
    "Exception|Type",  // 8
    "Exception|Message",  // 9
    "Active Controls|Form Class",  // 10
    "Active Controls|Form Text",  // 11
    "Active Controls|Control Class",  // 12
    "Active Controls|Control Text",  // 13
    "Computer|Name",  // 14
    "Computer|User",  // 15
    "Computer|Total Memory",  // 16
    "Computer|Free Memory",  // 17
    "Computer|Total Disk",  // 18
    "Computer|Free Disk",  // 19
    "Computer|System Up Time",  // 20
    "Computer|Processor",  // 21
    "Computer|Display Mode",  // 22
    "Operating System|Type",  // 23
    "Operating System|Build #",  // 24
    "Operating System|Update",  // 25
    "Operating System|Language",  // 26
    "Network|IP Address",  // 27
    "Network|Submask",  // 28
    "Network|Gateway",  // 29
    "Network|DNS 1",  // 30
    "Network|DNS 2",  // 31
    "Network|DHCP",  // 32
};

}  // namespace crash_reporter
