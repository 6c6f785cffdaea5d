/*
 * Builds the program's fixed user texts: the disclaimer and a sample document as CRLF-joined
 * lines, and the about text from the web host's address. It also builds the messages for a data
 * folder that cannot be locked, is in use, was saved elsewhere or whose disk stopped writing, plus
 * the start-up summary of files not taken in. Folder paths pass through shownFolder before they
 * are shown. These functions only build text; none of them shows anything.
 */
#include "app/program_texts.h"

#include <initializer_list>

#include "settings/settings_file.h"

namespace {

// Puts \r\n between items and none at the end; an empty item makes a blank line, so a, empty, b
// gives a\r\n\r\nb.
WideText joinLines(std::initializer_list<const char16_t*> lines) {
    WideText text;
    bool first = true;
    for (const char16_t* line : lines) {
        if (!first) text += u"\r\n";
        first = false;
        text += line;
    }
    return text;
}

}  // namespace

// Built during dynamic initialization, so a static initializer in another file that reads this or
// SampleReferenceDocument runs in unspecified order relative to it. Adjacent literals inside one
// item join into a single line.
const WideText DisclaimerText = joinLines({
    u"免责声明：",
    u"",
    u"一、Korvane·Quorella（以下简称“本软件”）是一款基于人工智能技术的写作与编辑辅助工具，本身不输出任何观点"
    u"或内容，软件输出的一切内容均基于用户的输入和要求生成。",
    u"",
    u"二、人工智能仅对用户的指令作出回应，其输出代表用户的意愿，不代表本软件及其开发者的立场和观点。",
    u"",
    u"三、用户应确保输入内容合法合规，并对输出内容进行核实和检查；用户对使用本软件产生的全部内容承担全部责任"
    u"。",
    u"",
    u"四、因使用本软件而产生的著作权、知识产权及其他法律问题，均由用户自行承担。",
    u"",
    u"五、用户应当遵守中华人民共和国的法律法规，不得将本软件用于任何违法用途。",
    u"",
    u"六、本声明可能随时修改，用户继续使用本软件即视为接受修改后的声明。",
    u"",
    u"七、使用本软件即表示您已阅读并接受本免责声明；如不接受，请勿使用本软件。",
});

const WideText SampleReferenceDocument = joinLines({
    u"月背采样返回任务圆满成功 人类首次带回月球背面样品",
    u"——返回器在内蒙古着陆场平稳落地，样品容器完好",
    u"本报讯 "
    u"经过五十多天的太空飞行，月背采样返回任务的返回器今天下午在内蒙古预定区域平稳着陆，工作人员随即完成回收"
    u"。这标志着我国成功实现了人类历史上首次从月球背面采集样品并带回地球，探月工程又迈出了关键的一步。",
    u"一、任务历程回顾",
    u"本次任务的探测器由轨道器、返回器、着陆器和上升器四部分组成，总重量超过八吨。发射入轨后，探测器先后经历"
    u"了地月转移、近月制动、环月飞行等阶段，随后着陆器和上升器组合体与轨道器分离，择机在月球背面南极—艾特肯盆"
    u"地内的预选区域实施着陆。",
    u"由于月球背面始终背对地球，着陆器无法与地面直接通信，整个着陆和采样过程都要依靠此前发射的中继通信卫星转"
    u"发信号。飞控团队在北京航天飞行控制中心连续值守，逐一确认每个关键动作的执行结果。",
    u"任务从立项到发射历时多年。研制团队围绕月背着陆、中继通信和月面起飞等难点，开展了上千次地面试验，验证了"
    u"各分系统在极端环境下的可靠性。",
    u"二、采样过程精准高效",
    u"着陆后，着陆器在约四十八小时内先后完成了钻具钻取和机械臂表取两种方式的采样，把样品分别封装进贮存装置。"
    u"与以往的正面采样相比，背面采样可用的工作时间更短，地面团队只能借助中继链路远程操作，对程序设计和应急预"
    u"案都提出了更高要求。",
    u"采样期间，着陆器携带的降落相机、全景相机和月壤结构探测仪等有效载荷同步开展了科学探测，国际合作载荷也按"
    u"计划开机工作，获取了一批宝贵的数据。着陆器还在月面展示了一面用玄武岩纤维制成的国旗。",
    u"为了让采样更加稳妥，地面团队事先在实验室里搭建了模拟月面，反复演练钻取和表取的每一个步骤，并针对可能出"
    u"现的卡钻、样品洒落等情况准备了处置方案。",
    u"三、月面起飞与交会对接",
    u"完成采样后，上升器携带样品从月球背面起飞，进入预定环月轨道。由于缺少地面测控的直接支持，上升器主要依靠"
    u"自主定位和中继通信完成起飞和入轨。随后，上升器与在轨等待的轨道器和返回器组合体完成交会对接，并将样品容"
    u"器安全转移到返回器中。",
    u"交会对接结束后，上升器与组合体分离，并按计划受控落月，以免成为太空垃圾。轨道器和返回器组合体则在环月轨"
    u"道上等待合适的返回窗口，之后实施月地转移，踏上了回家的旅程。",
    u"这是我国第二次实现月面起飞，也是人类首次在月球背面完成这一动作。",
    u"飞行期间，轨道器还对地月空间环境进行了测量。",
    u"四、返回地球平安着陆",
    u"在距离地面约五千公里的高度，返回器与轨道器分离。返回器以接近第二宇宙速度的高速进入大气层，采用“半弹道跳"
    u"跃式”的方式返回：先在大气层边缘减速后跃出，再第二次进入大气层，从而降低过载和表面温度。",
    u"着陆前，返回器依次打开减速伞和主伞，最终在预定区域平稳落地。搜救分队借助直升机和地面车辆迅速抵达现场，"
    u"完成了返回器的位置标记、安全处置和装车转运。返回器随后将被空运至北京，开舱取出样品容器。",
    u"返回器外表包裹着特制的防热材料，能够承受上千摄氏度的高温。",
    u"五、样品的科学价值",
    u"科学家介绍，月球背面与正面在地形、月壳厚度和岩石成分上存在明显差异，南极—艾特肯盆地又是月球上已知最大、"
    u"最古老的撞击盆地之一，可能保存着来自月球深部的物质。研究这些样品，有助于回答月球早期演化、撞击历史以及"
    u"正背面差异成因等重大科学问题。",
    u"按照计划，样品将在专门的实验室中进行存储、处理和分析。相关部门表示，将按照有关管理办法向国内外科研机构"
    u"开放申请，与各国科学家共享研究机会，让这批珍贵的样品发挥更大的科学价值。",
    u"初步称重结果显示，此次带回的样品质量达到预期目标。",
    u"六、后续探月工程展望",
    u"据介绍，探月工程后续还将实施多次任务，重点对月球南极开展环境与资源勘查，验证月球资源原位利用等关键技术"
    u"，并与国际伙伴共同开展月球科研站的建设。载人登月的各项研制工作也在稳步推进之中。",
    u"业内专家认为，这次任务在月背智能快速采样、月背起飞上升、自主交会对接等方面取得了多项技术突破，为后续深"
    u"空探测任务积累了宝贵经验，也展示了我国航天事业自立自强、开放合作的发展道路。",
    u"与此同时，探测器在轨飞行期间获得的工程数据也将为后续型号的设计提供重要参考。",
    u"这些技术成果还将服务于其他行星探测任务。",
    u"七、各方反应",
    u"任务成功的消息传出后，多个国家的航天机构和科研人员发来贺电，表示期待与我国科学家一起开展样品研究。许多"
    u"网友在社交平台上为任务团队点赞，不少中小学也组织学生观看了返回器着陆的直播。",
    u"一位参与任务的年轻工程师说，从方案论证到飞行实施，团队用了许多年时间反复试验、不断改进，每一次成功都来"
    u"自无数个日夜的坚持。“星辰大海没有终点，我们还会继续向更远的深空出发。”",
    u"有评论指出，这次任务再次证明了大型航天工程中系统设计与团队协作的重要作用。",
    u"记者了解到，样品交接仪式将于近日在北京举行。",
    u"各项后续工作正在有序开展。",
    u"（本报记者 综合报道）",
});

WideText BuildAboutText(const WideText& webHost) {
    // webHost is followed directly by softhelp.htm?Quorella below, so it must end with a slash to
    // form the tutorial address.
    WideText text = u"本软件由 Korvane 出品，官方网站：" + webHost + u"\r\n\r\n";
    text +=
        u"Korvane·Quorella 是一款借助多种大语言模型进行创作的写作工具，可以帮助你撰写文章、文案、"
        u"短视频脚本、论文、报告、讲稿等各类内容。\r\n\r\n";
    text += u"视频教程：\r\n" + webHost + u"softhelp.htm?Quorella\r\n\r\n";
    text +=
        u"提示：通义系列模型只有在创作要求中写明“请检索最新信息”时才会联网搜索，文心系列模型会自行联网搜索。"
        u"\r\n\r\n";
    // The disclaimer is embedded whole, so the about text follows any change to DisclaimerText.
    text += DisclaimerText + u"\r\n\r\n";
    text += joinLines({
        u"主要功能：",
        u"1. 输入主标题后，先由模型生成文章初稿；",
        u"2. 再对单个段落进行续写、扩写、润色、改写、翻译和提问，逐步完善文章；",
        u"3. 配图功能可以调用多个绘图引擎，为文章生成配图。",
        u"",
        u"配图说明：",
        u"1. 没有选择文字时，按配图比例为整篇文章配图：10个段落配2张图即为20%，100%表示每个段落都配一张图；"
        u"配图前会先删除文章中原有的图片，除非在配图界面中选择保留；",
        u"2. 选择了文字时，只为选中的文字配一张图；",
        u"3. "
        u"图片地址是临时地址，有效期从一天到几天不等，一般约为24小时，请尽快发布文章或将文章粘贴到文字处理软"
        u"件中；",
        u"4. 保存到本地的图片无法粘贴到基于浏览器的编辑器中。",
        u"",
        u"使用说明：",
        u"1. 标题：可以手动输入主标题，也可以从历史列表中选择，或者让模型生成、缩短、扩展标题；",
        u"2. 创作：填写创作要求和AI定义后，点击生成大纲或生成文章；",
        u"3. 编辑：选中文章中的文字后，使用编辑工具进行处理，结果可以插入、覆盖或复制；",
        u"4. 配图：只有超过50个字符的段落才会配图，没有这样的段落时，整篇文章配一张图；"
        u"配图过程中再次点击配图按钮可以停止配图。",
    });
    return text;
}

namespace {
WideText shownFolder(const WideText& folder) {
    // Trailing slashes are dropped, but a lone root slash is kept: /data/q/ shows as /data/q, and
    // / stays /.
    WideText shown = folder;
    while (shown.length() > 1 && shown.back() == u'/') shown.pop_back();
    return shown;
}
}  // namespace

// problem goes in parentheses after the opening phrase, and the folder gets a line of its own.
WideText FolderNotLockedText(const WideText& folder, const WideText& problem) {
    return u"无法锁定这个数据文件夹（" + problem + u"）：\r\n" + shownFolder(folder) +
           u"\r\n锁定它才能保证同一个数据文件夹同时只打开一个本程序，以免两边保存时互相覆盖，所以本程序不"
           u"会启动。请检查这个文件夹是否存在、当前用户能否读取它。";
}

WideText SavedElsewhereText(const WideText& place) {
    return u"数据文件夹在本程序运行期间被删除、移走或换成了别的文件夹。为了不覆盖那里别人的文件，本次的"
           u"内容没有写到原来的位置，而是保存在：\r\n" +
           shownFolder(place) + u"\r\n需要时请把其中的文件复制回数据文件夹。";
}

WideText KeptWriteHangsText(const std::vector<WideText>& files, int64_t seconds) {
    // seconds is written as a plain number, and each file follows on its own line before the
    // closing question.
    WideText text = u"数据文件夹所在的磁盘 " + WideText::number(seconds) +
                    u" 秒内没有完成写入（磁盘或网络文件夹没有响应）。下面这些文件的修改还没有写入：";
    for (const WideText& file : files) text += u"\r\n" + file;
    return text + u"\r\n关闭将丢失这些修改，是否仍然关闭？";
}

WideText FolderInUseText(const WideText& folder) {
    return u"本程序已经在运行，并且正在使用这个数据文件夹：\r\n" + shownFolder(folder) +
           u"\r\n同一个数据文件夹同时只能打开一个本程序，以免两边保存时互相覆盖。请切换到已经打开的窗口继续使"
           u"用。";
}

WideText DescribeFilesNotTakenIn(const rg_KorvaneNeiCunPeiZhiJiLei& settings,
                                 const std::vector<WideText>& earlierCopies) {
    WideText text;
    // The first paragraph starts the text and each later one follows a blank line, so an empty
    // result means there is nothing to report.
    const auto paragraph = [&text](const WideText& words) {
        if (!text.isEmpty()) text += u"\r\n\r\n";
        text += words;
    };
    // The path is wrapped in Chinese quotation marks and reused in every settings paragraph.
    const WideText quoted = u"“" + settings.Path + u"”";
    // An empty DamagedCopy means no copy was saved, and the wording then says the file will not be
    // written.
    const bool copied = !settings.DamagedCopy.isEmpty();
    // A copy an earlier start made and named: this start found the same bytes and has nothing new.
    switch (settings.DamagedCopyMadeBefore ? SettingsLoad::Loaded : settings.LastLoad) {
        // Damaged and PartlyRead each have one wording that names the copy and one that does not;
        // Unreadable never names a copy; Loaded and Missing say nothing.
        case SettingsLoad::Damaged:
            if (copied)
                paragraph(u"配置文件" + quoted + u"已损坏，无法读取其中的设置。原文件已另存为“" +
                          settings.DamagedCopy + u"”，本次使用默认设置。");
            else
                paragraph(u"配置文件" + quoted +
                          u"已损坏，且无法另存副本。本次使用默认设置，程序不会写入该文件。");
            break;
        case SettingsLoad::PartlyRead:
            if (copied)
                paragraph(u"配置文件" + quoted + u"有部分内容已损坏，无法读取。原文件已另存为“" +
                          settings.DamagedCopy + u"”，本次使用其中能读取的设置，缺少的设置使用默认值。");
            else
                paragraph(
                    u"配置文件" + quoted +
                    u"有部分内容已损坏，无法读取，且无法另存副本。本次使用其中能读取的设置，程序不会写入"
                    u"该文件。");
            break;
        case SettingsLoad::Unreadable:
            paragraph(u"无法读取配置文件" + quoted +
                      u"（没有读取权限、不是普通文件或读取出错）。本次使用默认设置，程序不会写入该文件。");
            break;
        case SettingsLoad::Loaded:
        case SettingsLoad::Missing:
            break;
    }
    WideText others;
    // The settings file itself is skipped here because the switch above reports its state; the
    // other kept files follow one heading, one per line.
    for (const WideText& path : settings.KeptFiles)
        if (path != settings.Path) others += u"\r\n" + path;
    if (!others.isEmpty())
        paragraph(
            u"无法读取以下文件（没有读取权限、不是普通文件或读取出错），其内容本次显示为空，程序不会写入这些"
            u"文件：" +
            others);
    // Earlier copies come last, each passed through shownFolder, in the order the caller gives.
    if (!earlierCopies.empty()) {
        WideText places;
        for (const WideText& copy : earlierCopies) places += u"\r\n" + shownFolder(copy);
        paragraph(
            u"之前运行时，数据文件夹被删除、移走或换成了别的文件夹，那次的内容没有写到数据文件夹，而是"
            u"保存在以下文件夹中：" +
            places + u"\r\n需要时请把其中的文件复制回数据文件夹。");
    }
    return text;
}
