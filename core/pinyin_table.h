#pragma once
// Pinyin initials of the GB2312 level-two characters (generated table).
extern const char PinyinLevel2Initials[3009];
