// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/ConsoleHelp.h"

namespace sorvane::console {

// The text is a raw UTF-8 literal held in a function-local static, built once on the first call;
// C++11 makes that first initialisation safe even if two threads call at once. Its layout is plain
// text with fixed indents, so option descriptions line up only in a fixed-width terminal. The exit
// statuses it lists are the values of ExitStatus: 0 to 4 and 130.
const std::string& HelpText() {
    static const std::string k = R"(用法：sorvane-check [选项] --account 名称 ...
      sorvane-check [选项] --all-accounts
      sorvane-check [--site 文件] --site-test --account 名称
      sorvane-check [--profile-dir 文件夹] --check-history

不开窗口检测宝贝是否可能被屏蔽：与窗口程序使用同一个配置文件、同一检测历史、同样的检测方式。

选项：
  --account 名称        检测这个用户的宝贝（可重复）
  --all-accounts        检测配置文件中的所有用户
  --download            先下载宝贝（同“下载宝贝”按钮），再检测
  --only-failed         只重新检测上次检测失败的宝贝
  --csv 文件            把检测结果另存为 CSV 文件（UTF-8，与窗口导出的相同）
  --json                每个检测结果在标准输出上写一行 JSON
  --site 文件           使用这个站点文件（网站的主机、https 与识别页面的文字），
                        优先于 SORVANE_SITE 和其他位置的 site.json
  --site-test           用这个用户对照网站检查站点文件：登录、宝贝列表第1页、
                        搜索第一个宝贝的名称和一个没有宝贝用到的词、打开宝贝页面，
                        每样一行（找到或缺了什么），都找到时退出状态 0，否则 4
  --check-history       完整检查检测历史文件；损坏的文件改名保存并新建检测历史
                        （完好时退出状态 0，改名时 2）
  --profile-dir 文件夹  存放 baobei.data 和 history.sqlite 的 profile 文件夹
                        （默认与窗口程序相同；其上一级文件夹存放 noresult.txt）
  --alert-command 命令  有宝贝掉出搜索、排名下降或检测本身失败时，用 /bin/sh -c 运行此命令，
                        标准输入为一个 JSON 对象（含提醒的 subject 和 text）
  --notify              一定要按 notify.json 发送提醒（其中没有设置提醒方式则报错）
  --no-notify           这次不按 notify.json 发送提醒
  --test-notify         按 notify.json 的每种方式发送一条测试提醒，不检测
  --scheduled           由定时器启动：检测历史记下这次是定时检测
  --demotion-threshold N
                        宝贝排名比上次下降至少 N 名（或从第1页掉到后面的页）即算
                        排名下降（默认取 settings.json 的 demotion_threshold，未设时为 20）
  --quiet               只输出最后的汇总和错误
  --version             显示版本和正在使用的站点文件
  --help                显示本帮助

退出状态（检测多个用户时取最大者）：
  0    没有宝贝掉出搜索（状态正常、名称重复、已下架、已删除、标题已修改、前100页未找到）
  1    有宝贝可能被屏蔽或排名下降
  2    没有宝贝被屏蔽，但有检测、登录、下载、提醒或报警命令失败，或者宝贝列表为空
       而没有用 --download，或者密码所在的系统钥匙环无法使用
  3    用法错误、未知的用户、配置文件无法读取或保存、CSV 文件无法写入、报警命令不存在、
       站点文件、settings.json 或 notify.json 有误
  4    网站与站点文件不符：--site-test 缺了某样，或登录、下载、检测遇到不符合站点文件的页面
       （网站的页面可能已经改变），没有给出结果
  130  被 Ctrl-C 或 SIGTERM 中断

提醒的设置在 $XDG_CONFIG_HOME/sorvane/notify.json（默认 ~/.config/sorvane/notify.json）。

环境变量 SORVANE_CHECK_PAUSE_MS 改变每个宝贝检测前的停顿（默认 500 毫秒），
SORVANE_ALERT_RETRY_MS 改变提醒重发前的停顿（默认 2000 毫秒），仅供测试使用。
)";
    // A reference to the static is returned, so it stays valid for the rest of the program and is
    // never copied per call.
    return k;
}

}  // namespace sorvane::console
