#pragma once
#include "util/byte_buffer.h"
#include "util/crt_random.h"
#include "util/wide_text.h"

// Process-wide texts and tables. Those that change at run time say who writes them.

// The relay host in use; written when the address is resolved (settings or the maker's info file).
inline WideText RelayServerAddress;
// The relay service's built-in host: the local relay service.
inline const WideText DefaultRelayServerAddress = u"127.0.0.1";
// Ends every field of a relay payload.
inline const WideText FieldSeparator = u"[#数据分隔符#]";
// Joins the items of a list inside one field.
inline const WideText ListSeparator = u"[#数组分隔符#]";
inline const WideText DefaultUserAgent =
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/106.0.0.0 Safari/537.36 Edg/106.0.1370.52";
inline const WideText DefaultDatePattern = u"[年][月][日]";
// Program description, disclaimer and usage notes; written by the start sequence.
inline WideText AboutText;

// Tables of the typesetting pass.
inline const WideText NumberingDigits = u"0123456789一二三四五六七八九十ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ";
inline const WideText NumberingSymbols =
    u"⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩①②③④⑤⑥⑦⑧⑨⑩⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇";
inline const WideText NumberingPunctuation = u".、()（）【】[],，。．";
// A bracketed numbering, or a numbering followed by ".", "、" or "．", at a line start or after ">".
extern const WideText NumberedHeadingPattern;

// "&name; &#code;" lines joined by "\r\n": the named references the escape decoder knows.
extern const WideText HtmlEntityTable;
// "\r\n" then "number,name,description\r\n" lines: the code pages of the charset conversion.
extern const WideText CodePageTable;

// Optional branding; empty unless a branded build sets them.
inline WideText BrandEditionName;
inline WideText BrandContactId;
inline WideText BrandWebsite;
inline WideText BrandNoticeText;
inline WideText BrandTutorialText;
inline ByteBuffer BrandLogoImages[2];

// The maker's web host: the relay connection's info file "qxr.txt", the banner's news
// ("NewsInfo/icon.svg", "NewsInfo/icon.txt"), the news page "NewsInfo/", the redirect page
// "go.html" and the program's home page "Quorella/" lie under it. By default the local relay
// service's web host; tests point it at their own.
inline WideText MakerWebHostAddress = u"http://127.0.0.1:1993/";
