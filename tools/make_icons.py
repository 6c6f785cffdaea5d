#!/usr/bin/env python3
"""Writes the program's SVG icons (resources/RCDATA) and the SVG drawings of its bitmaps.

One line-icon style: a 24 x 24 grid, 2 px round strokes in slate, an accent colour for marks.
The provider badges are lettered rounded squares in the provider's colour, never a logo.
Run from the repository root; the bitmaps' SVG drawings go to the folder given as the first
argument (render them to resources/BITMAP/<id>.png at the sizes listed in BITMAP_SIZES).
"""
import os
import sys

INK = "#3A4A5C"
ACCENT = "#2E7D32"
HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
        'fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">' % INK)


def line_icon(body):
    return HEAD + body + "</svg>\n"


ICONS = {
    500: ("插入关键字", line_icon('<path d="M3 12V4h8l10 10-8 8z"/><circle cx="7.5" cy="8.5" r="1.5"/>')),
    501: ("删除小标题序号", line_icon('<path d="M10 6h11M10 12h11M10 18h11"/><path d="M3 4l4 4M7 4l-4 4"/>'
                                  '<path d="M4 12h2M4 18h2"/>')),
    502: ("查看原文", line_icon('<path d="M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9z"/>'
                             '<path d="M14 3v6h6M8 13h8M8 17h5"/>')),
    503: ("弹出菜单", line_icon('<path d="M6 9l6 6 6-6"/>')),
    504: ("配图", line_icon('<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="9" cy="10" r="2"/>'
                          '<path d="M21 16l-5-5-9 9"/>')),
    505: ("插入/覆盖结果", line_icon('<path d="M9 10l-5 5 5 5"/><path d="M20 4v7a4 4 0 0 1-4 4H4"/>')),
    506: ("复制", line_icon('<rect x="9" y="9" width="12" height="12" rx="2"/>'
                          '<path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1"/>')),
    507: ("放弃/删除一行", line_icon('<circle cx="12" cy="12" r="9"/><path d="M15 9l-6 6M9 9l6 6"/>')),
    508: ("切换大纲/文章显示", line_icon('<path d="M4 8h14l-3-3M20 16H6l3 3"/>')),
    509: ("添加", line_icon('<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>')),
    510: ("粘贴主标题", line_icon('<rect x="5" y="4" width="14" height="17" rx="2"/>'
                             '<rect x="9" y="2" width="6" height="4" rx="1"/><path d="M9 12h6M9 16h4"/>')),
    511: ("标题历史", line_icon('<path d="M3 12a9 9 0 1 0 3-6.7L3 8"/><path d="M3 3v5h5M12 7v5l3 3"/>')),
    520: ("参考文档", line_icon('<path d="M4 5a2 2 0 0 1 2-2h9l5 5v11a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2z"/>'
                             '<path d="M15 3v5h5M8 12h8M8 16h8"/>')),
    521: ("扩大编辑区", line_icon('<path d="M15 3h6v6M9 21H3v-6M21 3l-7 7M3 21l7-7"/>')),
    522: ("隐藏左侧", line_icon('<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M9 4v16"/>'
                             '<path d="M16 10l-2 2 2 2"/>')),
    523: ("中转连接状态", line_icon('<path d="M9 15l6-6"/><path d="M11 6l1.5-1.5a4 4 0 0 1 5.7 5.7L17 11"/>'
                               '<path d="M13 18l-1.5 1.5a4 4 0 0 1-5.7-5.7L7 13"/>')),
    528: ("显示左侧", line_icon('<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M9 4v16"/>'
                             '<path d="M14 10l2 2-2 2"/>')),
    529: ("还原编辑区", line_icon('<path d="M4 14h6v6M20 10h-6V4M14 10l7-7M3 21l7-7"/>')),
    530: ("设置（备用）", line_icon('<circle cx="12" cy="12" r="3"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3'
                               'M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>')),
    531: ("刷新（备用）", line_icon('<path d="M21 12a9 9 0 1 1-3-6.7L21 8"/><path d="M21 3v5h-5"/>')),
    532: ("信息（备用）", line_icon('<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>')),
    533: ("收藏（备用）", line_icon('<path d="M12 3l2.8 5.7 6.2.9-4.5 4.4 1 6.2-5.5-2.9-5.5 2.9 1-6.2L3 9.6'
                               'l6.2-.9z"/>')),
    534: ("恢复", line_icon('<path d="M9 14L4 9l5-5"/><path d="M4 9h10a6 6 0 0 1 0 12h-3"/>')),
    535: ("清空", line_icon('<path d="M4 7h16M10 11v6M14 11v6"/><path d="M6 7l1 13h10l1-13M9 7V4h6v3"/>')),
    536: ("粘贴", line_icon('<rect x="5" y="4" width="14" height="17" rx="2"/>'
                          '<rect x="9" y="2" width="6" height="4" rx="1"/><path d="M12 10v7M9 14l3 3 3-3"/>')),
    537: ("导入内容", line_icon('<path d="M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9z"/>'
                             '<path d="M14 3v6h6M12 11v7M9 15l3 3 3-3"/>')),
    538: ("导入路径", line_icon('<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H5'
                             'a2 2 0 0 1-2-2z"/>')),
    539: ("确定", line_icon('<path d="M4 12l5 5L20 6"/>')),
    540: ("取消/关闭", line_icon('<path d="M6 6l12 12M18 6L6 18"/>')),
    541: ("自定义指令", line_icon('<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4"/>')),
    542: ("内置指令", line_icon('<path d="M4 5a2 2 0 0 1 2-2h13v16H6a2 2 0 0 0-2 2z"/><path d="M4 19v2h15"/>'
                             '<path d="M9 8h6"/>')),
    543: ("单选标记：未选", '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
                       '<circle cx="12" cy="12" r="10" fill="#FFFFFF" stroke="#8A96A3" stroke-width="2"/></svg>\n'),
    544: ("单选标记：未选，悬停", '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
                          '<circle cx="12" cy="12" r="10" fill="#EAF5EA" stroke="%s" stroke-width="2"/></svg>\n'
                          % ACCENT),
    545: ("单选标记：选中", '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
                       '<circle cx="12" cy="12" r="10" fill="#FFFFFF" stroke="%s" stroke-width="2"/>'
                       '<circle cx="12" cy="12" r="5" fill="%s"/></svg>\n' % (ACCENT, ACCENT)),
    546: ("单选标记：选中，悬停", '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
                          '<circle cx="12" cy="12" r="10" fill="#EAF5EA" stroke="%s" stroke-width="2.5"/>'
                          '<circle cx="12" cy="12" r="5.5" fill="%s"/></svg>\n' % (ACCENT, ACCENT)),
    547: ("书签（备用）", line_icon('<path d="M6 3h12v18l-6-4-6 4z"/>')),
    548: ("提醒（备用）", line_icon('<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4z"/><path d="M10 21h4"/>')),
    549: ("最新推荐", line_icon('<path d="M3 10v4h4l7 5V5L7 10z"/><path d="M17 9a4 4 0 0 1 0 6M19.5 6.5a8 8 0 0 1 0 11"/>')),
}

# Model providers: a lettered badge in the provider's colour.
PROVIDERS = {
    512: ("GPT / Claude", "G", "#10A37F"),
    513: ("通义", "通", "#615CED"),
    514: ("智谱", "智", "#3859FF"),
    515: ("（未用的提供方位置）", "AI", "#7A8793"),
    516: ("豆包", "豆", "#1E6FFF"),
    517: ("DeepSeek", "D", "#4D6BFE"),
    518: ("文心", "文", "#2932E1"),
    519: ("讯飞", "讯", "#E6442E"),
}


def badge(letter, colour):
    size = 13 if len(letter) == 1 else 10
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
            '<rect x="1" y="1" width="22" height="22" rx="5" fill="%s"/>'
            '<text x="12" y="%.1f" text-anchor="middle" font-family="Noto Sans CJK SC, sans-serif" '
            'font-weight="bold" font-size="%d" fill="#FFFFFF">%s</text></svg>\n' % (colour, 12 + size * 0.36, size, letter))


# Picture buttons of the brand banner: design size, and one picture per display factor step.
FACTORS = [1.0, 1.25, 1.5, 1.75, 2.0]
BITMAPS = {
    550: ("logo", 210, 70),
    555: ("about", 96, 64),
    560: ("home", 96, 64),
    565: ("contact", 96, 64),
}


def bitmap_svg(kind, w, h):
    if kind == "logo":
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 210 70">'
                '<rect width="210" height="70" fill="#FFFFFF"/>'
                '<circle cx="35" cy="35" r="24" fill="none" stroke="#2E7D32" stroke-width="6"/>'
                '<path d="M49 49l12 12" stroke="#2E7D32" stroke-width="6" stroke-linecap="round"/>'
                '<text x="72" y="44" font-family="Noto Sans CJK SC, sans-serif" font-weight="bold" '
                'font-size="28" fill="#3A4A5C">Quorella</text></svg>\n' % (w, h))
    glyphs = {
        "about": ('<circle cx="48" cy="26" r="15"/><path d="M48 24v10M48 18v.5"/>', "使用说明"),
        "home": ('<path d="M34 28l14-12 14 12M38 25v14h20V25"/>', "软件主页"),
        "contact": ('<path d="M34 16h28a3 3 0 0 1 3 3v14a3 3 0 0 1-3 3H46l-8 6v-6h-4a3 3 0 0 1-3-3V19'
                    'a3 3 0 0 1 3-3z"/>', "联系客服"),
    }
    path, caption = glyphs[kind]
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 96 64">'
            '<rect width="96" height="64" fill="#FFFFFF"/>'
            '<g fill="none" stroke="#3A4A5C" stroke-width="3" stroke-linecap="round" stroke-linejoin="round">%s</g>'
            '<text x="48" y="58" text-anchor="middle" font-family="Noto Sans CJK SC, sans-serif" font-size="12" '
            'fill="#3A4A5C">%s</text></svg>\n' % (w, h, path, caption))


def main():
    out = "resources/RCDATA"
    os.makedirs(out, exist_ok=True)
    rows = []
    for rid, (what, svg) in ICONS.items():
        with open(os.path.join(out, "%d.svg" % rid), "w", encoding="utf-8") as f:
            f.write(svg)
        rows.append((rid, what))
    for rid, (name, letter, colour) in PROVIDERS.items():
        with open(os.path.join(out, "%d.svg" % rid), "w", encoding="utf-8") as f:
            f.write(badge(letter, colour))
        rows.append((rid, "模型提供方徽标：%s（%s，%s）" % (name, letter, colour)))
    bitmap_dir = sys.argv[1] if len(sys.argv) > 1 else None
    bitmap_rows = []
    for first, (kind, w, h) in BITMAPS.items():
        for step, factor in enumerate(FACTORS):
            rid = first + step
            pw, ph = int(w * factor + 0.5), int(h * factor + 0.5)
            bitmap_rows.append((rid, "%s picture at factor %.2f (%d x %d)" % (kind, factor, pw, ph)))
            if bitmap_dir:
                os.makedirs(bitmap_dir, exist_ok=True)
                with open(os.path.join(bitmap_dir, "%d_%dx%d.svg" % (rid, pw, ph)), "w", encoding="utf-8") as f:
                    f.write(bitmap_svg(kind, pw, ph))
    with open("resources/ICONS.md", "w", encoding="utf-8") as f:
        f.write("# Resource ids\n\nGenerated by tools/make_icons.py; the pictures are our own.\n\n")
        f.write("| id | type | shows |\n|---|---|---|\n")
        for rid, what in sorted(rows):
            f.write("| %d | RCDATA (SVG) | %s |\n" % (rid, what))
        for rid, what in bitmap_rows:
            f.write("| %d | BITMAP (PNG) | %s |\n" % (rid, what))
        f.write("| `Sound` | WAVE | signals, named in platform/system_helpers.h |\n")


if __name__ == "__main__":
    main()
