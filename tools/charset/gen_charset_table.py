#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes src/profile/CharsetTable.cpp: encoding names -> Windows code pages.

Lookup folds A-Z to lower case, sums the bytes of the name and takes the sum mod 155 as
the bucket; a bucket is one string of entries "LLCCCCCname" (two-digit name length,
five-digit code page, name). Run from the repository root after editing CODE_PAGES.
"""

import pathlib

BUCKETS = 155

CODE_PAGES = {
    936: ['chinese', 'cn-gb', 'cp936', 'csgb2312', 'csgb231280', 'csiso58gb231280', 'gb2312', 'gb2312-80', 'gb231280', 'gb_2312-80', 'gbk', 'iso-ir-58', 'ms936', 'windows-936'],
    54936: ['gb18030'],
    52936: ['hz-gb-2312'],
    51936: ['euc-cn', 'x-euc-cn'],
    20936: ['x-cp20936'],
    950: ['big5', 'big5-hkscs', 'cn-big5', 'cp950', 'csbig5', 'x-x-big5', 'windows-950'],
    65001: ['utf-8', 'utf8', 'cp65001', 'unicode-1-1-utf-8', 'unicode-2-0-utf-8', 'x-unicode-2-0-utf-8'],
    65000: ['utf-7', 'csunicode11utf7', 'unicode-1-1-utf-7', 'unicode-2-0-utf-7', 'x-unicode-2-0-utf-7'],
    1200: ['utf-16', 'utf-16le', 'utf16', 'utf16le', 'ucs-2', 'ucs-2le', 'unicode', 'cp1200'],
    1201: ['utf-16be', 'utf16be', 'ucs-2be', 'unicodefffe', 'cp1201'],
    12000: ['utf-32', 'utf-32le', 'utf32', 'utf32le', 'cp12000'],
    12001: ['utf-32be', 'utf32be', 'cp12001'],
    20127: ['ascii', 'us-ascii', 'csascii', 'ansi_x3.4-1968', 'ansi_x3.4-1986', 'cp367', 'ibm367', 'iso-ir-6', 'iso646-us', 'iso_646.irv:1991', 'us', 'iso-4873:1986'],
    28591: ['iso-8859-1', 'latin1', 'csisolatin1', 'cp819', 'ibm819', 'iso-ir-100', 'iso8859-1', 'iso_8859-1', 'iso_8859-1:1987', 'l1'],
    1252: ['windows-1252', 'cp1252', 'ms-ansi', 'x-ansi'],
    50220: ['iso-2022-jp'],
    50221: ['_iso-2022-jp', 'csiso2022jp', 'cp50221'],
    50222: ['_iso-2022-jp$sio'],
    50225: ['iso-2022-kr', 'csiso2022kr'],
    50227: ['x-cp50227'],
    28596: ['arabic', 'csisolatinarabic', 'ecma-114', 'iso-8859-6', 'iso-ir-127', 'iso_8859-6', 'iso_8859-6:1987'],
    708: ['asmo-708'],
    858: ['ccsid00858', 'cp00858', 'cp858', 'ibm00858', 'pc-multilingual-850+euro'],
    437: ['codepage437', 'cp437', 'cspc8codepage437', 'ibm437'],
    869: ['cp-gr', 'cp869', 'csibm869', 'ibm869'],
    861: ['cp-is', 'cp861', 'csibm861', 'ibm861'],
    1125: ['cp1125'],
    1133: ['cp1133', 'ibm-cp1133'],
    1250: ['cp1250', 'windows-1250', 'ms-ee', 'x-cp1250'],
    1251: ['cp1251', 'windows-1251', 'ms-cyrl', 'x-cp1251'],
    1253: ['cp1253', 'windows-1253', 'ms-greek'],
    1254: ['cp1254', 'windows-1254', 'ms-turk'],
    1255: ['cp1255', 'windows-1255', 'ms-hebr'],
    1256: ['cp1256', 'cp1256 ', 'windows-1256', 'ms-arab'],
    1257: ['cp1257', 'windows-1257'],
    1258: ['cp1258', 'windows-1258', 'tcvn', 'tcvn-5712', 'tcvn3', 'tcvn5712', 'viscii'],
    1361: ['cp1361', 'johab'],
    154: ['cp154', 'csptcp154', 'cyrillic-asian', 'pt154', 'ptcp154'],
    500: ['cp500', 'csibm500', 'ebcdic-cp-be', 'ebcdic-cp-ch', 'ibm500'],
    51932: ['cp51932', 'cseucpkdfmtjapanese', 'euc-jp', 'extended_unix_code_packed_format_for_japanese', 'x-euc', 'x-euc-jp'],
    737: ['cp737', 'ibm737'],
    775: ['cp775', 'cspc775baltic', 'ibm775'],
    850: ['cp850', 'cspc850multilingual', 'ibm850'],
    852: ['cp852', 'cspcp852', 'ibm852'],
    853: ['cp853'],
    855: ['cp855', 'csibm855', 'ibm855'],
    857: ['cp857', 'csibm857', 'ibm857'],
    860: ['cp860', 'csibm860', 'ibm860'],
    862: ['cp862', 'cspc862latinhebrew', 'dos-862', 'ibm862'],
    863: ['cp863', 'csibm863', 'ibm863'],
    864: ['cp864', 'csibm864', 'ibm864'],
    865: ['cp865', 'csibm865', 'ibm865'],
    866: ['cp866', 'csibm866', 'ibm866'],
    874: ['cp874', 'dos-874', 'iso-8859-11', 'tis-620', 'windows-874'],
    932: ['cp932', 'csshiftjis', 'cswindows31j', 'ms932', 'ms_kanji', 'shifft_jis', 'shifft_jis-ms', 'shift-jis', 'shift_jis', 'sjis', 'sjis-ms', 'sjis-open', 'sjis-win', 'windows-31j', 'windows-932', 'x-ms-cp932', 'x-sjis'],
    949: ['cp949', 'csksc56011987', 'iso-ir-149', 'korean', 'ks-c-5601', 'ks-c5601', 'ks_c_5601', 'ks_c_5601-1987', 'ks_c_5601-1989', 'ks_c_5601_1987', 'ksc5601', 'ksc_5601', 'uhc', 'windows-949'],
    51949: ['cseuckr', 'euc-kr'],
    37: ['csibm037', 'ebcdic-cp-ca', 'ebcdic-cp-nl', 'ebcdic-cp-us', 'ebcdic-cp-wt', 'ibm037'],
    1026: ['csibm1026', 'ibm1026'],
    20273: ['csibm273', 'ibm273'],
    20277: ['csibm277', 'ebcdic-cp-dk', 'ebcdic-cp-no', 'ibm277'],
    20278: ['csibm278', 'ebcdic-cp-fi', 'ebcdic-cp-se', 'ibm278'],
    20280: ['csibm280', 'ebcdic-cp-it', 'ibm280'],
    20284: ['csibm284', 'ebcdic-cp-es', 'ibm284'],
    20285: ['csibm285', 'ebcdic-cp-gb', 'ibm285'],
    20290: ['csibm290', 'ebcdic-jp-kana', 'ibm290'],
    20297: ['csibm297', 'ebcdic-cp-fr', 'ibm297'],
    20420: ['csibm420', 'ebcdic-cp-ar1', 'ibm420'],
    20423: ['csibm423', 'ebcdic-cp-gr', 'ibm423'],
    20424: ['csibm424', 'ebcdic-cp-he', 'ibm424'],
    870: ['csibm870', 'ebcdic-cp-roece', 'ebcdic-cp-yu', 'ibm870'],
    20871: ['csibm871', 'ebcdic-cp-is', 'ibm871'],
    20880: ['csibm880', 'ebcdic-cyrillic', 'ibm880'],
    20905: ['csibm905', 'ebcdic-cp-tr', 'ibm905'],
    20838: ['csibmthai', 'ibm_thai'],
    28592: ['csisolatin2', 'iso-8859-2', 'iso-ir-101', 'iso8859-2', 'iso_8859-2', 'iso_8859-2:1987', 'l2', 'latin2'],
    28593: ['csisolatin3', 'iso-8859-3', 'iso-ir-109', 'iso_8859-3', 'iso_8859-3:1988', 'l3', 'latin3'],
    28594: ['csisolatin4', 'iso-8859-4', 'iso-ir-110', 'iso_8859-4', 'iso_8859-4:1988', 'l4', 'latin4'],
    28599: ['csisolatin5', 'iso-8859-9', 'iso-ir-148', 'iso_8859-9', 'iso_8859-9:1989', 'l5', 'latin5'],
    28605: ['csisolatin9', 'iso-8859-15', 'iso_8859-15', 'l9', 'latin9'],
    28595: ['csisolatincyrillic', 'cyrillic', 'iso-8859-5', 'iso-ir-144', 'iso_8859-5', 'iso_8859-5:1988'],
    28597: ['csisolatingreek', 'ecma-118', 'elot_928', 'greek', 'greek8', 'iso-8859-7', 'iso-ir-126', 'iso_8859-7', 'iso_8859-7:1987'],
    28598: ['csisolatinhebrew', 'hebrew', 'iso-8859-8', 'iso-8859-8 visual', 'iso-ir-138', 'iso_8859-8', 'iso_8859-8:1988', 'visual'],
    38598: ['iso-8859-8-i', 'logical'],
    28603: ['iso-8859-13'],
    28600: ['iso-ir-157'],
    20866: ['cskoi8r', 'koi', 'koi8', 'koi8-r', 'koi8r'],
    21866: ['koi8-ru', 'koi8-u'],
    20106: ['din_66003', 'german', 'x-ia5-german'],
    720: ['dos-720'],
    1141: ['ebcdic-de-273+euro', 'ibm01141'],
    1142: ['ebcdic-dk-277+euro', 'ebcdic-no-277+euro', 'ibm01142'],
    1145: ['ebcdic-es-284+euro', 'ibm01145'],
    1143: ['ebcdic-fi-278+euro', 'ebcdic-se-278+euro', 'ibm01143'],
    1147: ['ebcdic-fr-297+euro', 'ibm01147'],
    1146: ['ebcdic-gb-285+euro', 'ibm01146'],
    1148: ['ebcdic-international-500+euro', 'ibm01148'],
    1149: ['ebcdic-is-871+euro', 'ibm01149'],
    1144: ['ebcdic-it-280+euro', 'ibm01144'],
    1140: ['ebcdic-us-37+euro', 'ibm01140'],
    20924: ['ebcdic-latin9--euro', 'ibm00924'],
    1047: ['ibm01047'],
    10000: ['macintosh'],
    20108: ['norwegian', 'ns_4551-1', 'x-ia5-norwegian'],
    20107: ['sen_850200_b', 'swedish', 'x-ia5-swedish'],
    20000: ['x-chinese-cns'],
    20002: ['x-chinese-eten', 'x_chinese-eten'],
    20001: ['x-cp20001'],
    20003: ['x-cp20003'],
    20004: ['x-cp20004'],
    20005: ['x-cp20005'],
    20261: ['x-cp20261'],
    20269: ['x-cp20269'],
    20949: ['x-cp20949'],
    20833: ['x-ebcdic-koreanextended'],
    29001: ['x-europa'],
    20105: ['x-ia5'],
    57006: ['x-iscii-as'],
    57003: ['x-iscii-be'],
    57002: ['x-iscii-de'],
    57010: ['x-iscii-gu'],
    57008: ['x-iscii-ka'],
    57009: ['x-iscii-ma'],
    57007: ['x-iscii-or'],
    57011: ['x-iscii-pa'],
    57004: ['x-iscii-ta'],
    57005: ['x-iscii-te'],
    10004: ['x-mac-arabic'],
    10029: ['x-mac-ce'],
    10008: ['x-mac-chinesesimp'],
    10002: ['x-mac-chinesetrad'],
    10082: ['x-mac-croatian'],
    10007: ['x-mac-cyrillic'],
    10006: ['x-mac-greek'],
    10005: ['x-mac-hebrew'],
    10079: ['x-mac-icelandic'],
    10001: ['x-mac-japanese'],
    10003: ['x-mac-korean'],
    10010: ['x-mac-romanian'],
    10021: ['x-mac-thai'],
    10081: ['x-mac-turkish'],
    10017: ['x-mac-ukrainian'],
    50000: ['x-user-defined'],
}


def main():
    buckets = [[] for _ in range(BUCKETS)]
    seen = set()
    for cp, names in CODE_PAGES.items():
        for name in names:
            assert name == name.lower() and name not in seen and len(name) < 100, name
            seen.add(name)
            buckets[sum(name.encode()) % BUCKETS].append('%02d%05d%s' % (len(name), cp, name))
    out = [
        '// Generated by tools/charset/gen_charset_table.py; edit the script, not this file.',
        '#include "profile/CharsetTable.h"',
        '',
        'namespace sorvane::charset_table {',
        '',
        'const char* const kBuckets[kBucketCount] = {',
    ]
    for i, entries in enumerate(buckets):
        # One literal per entry keeps lines short; adjacent literals join into the bucket.
        if not entries:
            out.append('    "",  // %d' % i)
            continue
        out.append('    // %d' % i)
        out += ['    "%s"' % e for e in entries[:-1]]
        out.append('    "%s",' % entries[-1])
    out += ['};', '', 'const int kNameCount = %d;' % len(seen), '',
            '}  // namespace sorvane::charset_table', '']
    pathlib.Path('src/profile/CharsetTable.cpp').write_text('\n'.join(out))


if __name__ == '__main__':
    main()
