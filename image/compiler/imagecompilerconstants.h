#pragma once

// Sizes and offsets of the controller's standalone preset image and settings block.
namespace PresetImageCompiler {

// Atom type codes of an attribute message.
inline constexpr int AtomLong = 1;
inline constexpr int AtomFloat = 2;
inline constexpr int AtomSymbol = 3;
inline constexpr int MaxAtoms = 5;
// Longest text a table lookup compares.
inline constexpr int MaxLookupText = 199;

// Compile states.
inline constexpr int StateCompiling = 'C';
inline constexpr int StateDownloading = 'D';

// Scene layout.
inline constexpr int KeyCount = 11;          // ten keys and the nav key
inline constexpr int NavKeyIndex = 10;
inline constexpr int ModlinesPerKey = 6;
inline constexpr int ModlineCount = KeyCount * ModlinesPerKey; // 66
inline constexpr int SceneHeaderSize = 87;
inline constexpr int ModlineRecordSize = 21;
inline constexpr int SceneImageSize = SceneHeaderSize + ModlineCount * ModlineRecordSize;
inline constexpr int PoolSize = 500;
inline constexpr int MaxWrittenModlines = 50;
inline constexpr int MaxReorderPasses = 100;

// Scene header offsets.
inline constexpr int HeaderNameIndex = 3;
inline constexpr int HeaderOtherKeyIndex = 5;
inline constexpr int HeaderPedalIndex = 7;
inline constexpr int HeaderStringIndex = 9;
inline constexpr int HeaderEndIndex = 11;
inline constexpr int HeaderCvFirst = 13;     // cv1Sources
inline constexpr int HeaderCvLast = 20;      // cv2Channel
inline constexpr int HeaderKeyRecords = 21;
inline constexpr int KeyRecordSize = 6;

// Key record offsets.
inline constexpr int KeyModlineCount = 0;
inline constexpr int KeyModeByte = 1;
inline constexpr int KeyNameIndex = 2;
inline constexpr int KeyPrefixIndex = 4;

// Modline record offsets.
inline constexpr int RecSource = 0;
inline constexpr int RecTable = 1;
inline constexpr int RecDest = 2;
inline constexpr int RecLedGreen = 3;
inline constexpr int RecLedRed = 4;
inline constexpr int RecMax = 5;
inline constexpr int RecMin = 6;
inline constexpr int RecSlew = 7;
inline constexpr int RecGain = 9;
inline constexpr int RecOffset = 13;
inline constexpr int RecChannel = 17;
inline constexpr int RecShared1 = 18;
inline constexpr int RecShared2 = 19;
inline constexpr int RecLinkedPort = 20;

// Source codes the scene builder acts on.
inline constexpr int SourcePedal = 13;
inline constexpr int SourceNavY = 22;
inline constexpr int SourceAnyKeyValue = 24;
inline constexpr int SourceOtherKeyPressed = 37;
inline constexpr int SourceModline1Output = 38;
inline constexpr int SourceModline6Output = 43;

// Settings block.
inline constexpr int SettingsSize = 112;
inline constexpr int SetGlobalGain = 0;
inline constexpr int SetNorthOn = 4;
inline constexpr int SetNorthOff = 5;
inline constexpr int SetEastOn = 6;
inline constexpr int SetEastOff = 7;
inline constexpr int SetSouthOn = 8;
inline constexpr int SetSouthOff = 9;
inline constexpr int SetWestOn = 10;
inline constexpr int SetWestOff = 11;
inline constexpr int SetKeyMode = 12;
inline constexpr int SetKeyResponse = 13;
inline constexpr int SetBitField = 14;       // bit 0 el_offon, bit 1 prog_change_display_offset
inline constexpr int SetProgChgChannel = 15;
inline constexpr int SetPedalHeel = 16;
inline constexpr int SetPedalToe = 17;
inline constexpr int SetPedalTable = 18;
inline constexpr int SetKeyLBrightness = 20;
inline constexpr int SetConnectMode = 22;
inline constexpr int SetKeySettings = 24;
inline constexpr int KeySettingsSize = 8;

// KEY_SETTINGS record offsets.
inline constexpr int KsRotSlew = 0;
inline constexpr int KsDeadX = 1;
inline constexpr int KsAccelX = 2;
inline constexpr int KsDeadY = 3;
inline constexpr int KsAccelY = 4;
inline constexpr int KsOnSense = 5;
inline constexpr int KsOffSense = 6;
inline constexpr int KsDelta = 7;

// Output framing.
inline constexpr int WorkBufferSize = 50000;
inline constexpr int DescriptorSize = 8;
inline constexpr int DescriptorKindImage = 0;
inline constexpr int DescriptorKindSettings = 2;
inline constexpr int DescriptorSceneCount = 5;
inline constexpr unsigned short CategoryTypeDownload = 0x0009;  // category 0, type 9
inline constexpr unsigned short CategoryTypeBacklight = 0x0004; // category 0, type 4
inline constexpr int MaxDumpPath = 199;

// Kinds of stored message (the slot a finished message goes to).
inline constexpr int StoredSettings = 0;
inline constexpr int StoredImage = 2;

} // namespace PresetImageCompiler
