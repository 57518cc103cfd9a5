<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ExScreenRemoveRemindWgt</name>
    <message>
        <source>External monitor is removed</source>
        <translation>外接显示器已移除</translation>
    </message>
    <message>
        <source> reopened.</source>
        <translation>已重新开启。</translation>
    </message>
</context>
<context>
    <name>PowerPluginRemindWgt</name>
    <message>
        <source>External power is connected</source>
        <translation>已连接外接电源</translation>
    </message>
    <message>
        <source> reopened.</source>
        <translation>已重新开启。</translation>
    </message>
</context>
<context>
    <name>PowerRemindWgt</name>
    <message>
        <source>No external power supply is connected. In order to save power</source>
        <translation>未连接外接电源。为节省电量</translation>
    </message>
    <message>
        <source> will be temporarily disabled.</source>
        <translation>将暂时关闭。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Camera</source>
        <translation>摄像头</translation>
    </message>
</context>
<context>
    <name>shell::CameraInUseNotice</name>
    <message>
        <source>Another program is using the camera. Distance, posture and attention reminders pause until it is free again; work time is still counted.</source>
        <translation>另一个程序正在使用摄像头。距离、坐姿和注意力提醒将暂停，直到摄像头空闲；工作时间仍会继续统计。</translation>
    </message>
</context>
<context>
    <name>shell::RunningMessageBox</name>
    <message>
        <source>Tavrin Lumo will keep running on the backstage.</source>
        <translation>Tavrin Lumo 将在后台继续运行。</translation>
    </message>
    <message>
        <source>The camera is turned on, Tavrin Lumo is taking care of your health.</source>
        <translation>摄像头已开启，Tavrin Lumo 正在守护您的健康。</translation>
    </message>
    <message>
        <source>Tavrin Lumo is taking care of your health.</source>
        <translation>Tavrin Lumo 正在守护您的健康。</translation>
    </message>
</context>
<context>
    <name>shell::SnoozeNotice</name>
    <message>
        <source>, distance reminder</source>
        <translation>，距离提醒</translation>
    </message>
    <message>
        <source>, posture reminder</source>
        <translation>，坐姿提醒</translation>
    </message>
    <message>
        <source>, attention reminder</source>
        <translation>，注意力提醒</translation>
    </message>
</context>
<context>
    <name>shell::TavrinLumo</name>
    <message>
        <source>Open Tavrin Lumo</source>
        <translation>打开 Tavrin Lumo</translation>
    </message>
    <message>
        <source>Exit app</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed initialization. No Screen Dist., Posture and Attention Reminders.</source>
        <translation>初始化失败，距离、坐姿和注意力提醒暂不可用。</translation>
    </message>
</context>
<context>
    <name>views::AdultPostureGuide</name>
    <message>
        <source>Posture Guide</source>
        <translation>坐姿引导</translation>
    </message>
    <message>
        <source>Sit in front of the camera.</source>
        <translation>请坐到摄像头前。</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Distance to the screen: %1 cm</source>
        <translation>与屏幕的距离：%1 厘米</translation>
    </message>
    <message>
        <source>Keep your head level.</source>
        <translation>请保持头部端正。</translation>
    </message>
    <message>
        <source>Keep your shoulders level.</source>
        <translation>请保持双肩齐平。</translation>
    </message>
</context>
<context>
    <name>views::AttentionRemindWgt</name>
    <message>
        <source>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;Stay focused &lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;for efficiency.&lt;/font&gt;</source>
        <translation>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;请集中注意力，&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;提高工作学习效率。&lt;/font&gt;</translation>
    </message>
</context>
<context>
    <name>views::DayStatisticWgt</name>
    <message>
        <source>Work time</source>
        <translation>使用时长</translation>
    </message>
    <message>
        <source>Distance score</source>
        <translation>距离得分</translation>
    </message>
    <message>
        <source>Posture score</source>
        <translation>坐姿得分</translation>
    </message>
    <message>
        <source>Share of the watched time spent well</source>
        <translation>良好状态占监测时间的比例</translation>
    </message>
    <message>
        <source>Turn on</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Not measured yet</source>
        <translation>尚未测量</translation>
    </message>
    <message>
        <source>%1% against the day before</source>
        <translation>较前一天 %1%</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 小时 %2 分钟</translation>
    </message>
    <message>
        <source>No record for yesterday.</source>
        <translation>昨天没有记录。</translation>
    </message>
    <message>
        <source>Nothing recorded yet today.</source>
        <translation>今天还没有记录。</translation>
    </message>
    <message>
        <source>Well done: good distance and posture.</source>
        <translation>做得好：距离和坐姿都很好。</translation>
    </message>
    <message>
        <source>Sit upright and keep your distance from the screen.</source>
        <translation>请坐直，并与屏幕保持适当距离。</translation>
    </message>
</context>
<context>
    <name>views::DistanceRemindWgt</name>
    <message>
        <source>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;One arm &lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;away from PC for healthy eyes.&lt;/font&gt;</source>
        <translation>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;与屏幕距离大于35厘米，&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;保护您的眼睛。&lt;/font&gt;</translation>
    </message>
</context>
<context>
    <name>views::ExposeInfoWgt</name>
    <message>
        <source>Please check if the camera lens is covered or disabled.</source>
        <translation>请检查摄像头镜头是否被遮挡或已被禁用。</translation>
    </message>
    <message>
        <source>Captured picture too dark. Please check for proper light.</source>
        <translation>拍摄画面太暗，请检查光线是否充足。</translation>
    </message>
</context>
<context>
    <name>views::InfomationWgt</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>views::MoreDaysWgt</name>
    <message>
        <source>Average daily work time</source>
        <translation>日均使用时长</translation>
    </message>
    <message>
        <source>Average work time %1 h %2 min</source>
        <translation>平均使用时长 %1 小时 %2 分钟</translation>
    </message>
    <message>
        <source>Distance %1 (before %2)    Posture %3 (before %4)</source>
        <translation>距离 %1（上期 %2）    坐姿 %3（上期 %4）</translation>
    </message>
</context>
<context>
    <name>views::PostureRemindWgt</name>
    <message>
        <source>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;Good posture &lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;for healthy spine.&lt;/font&gt;</source>
        <translation>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;请保持坐姿端正，&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;呵护您的脊柱健康。&lt;/font&gt;</translation>
    </message>
</context>
<context>
    <name>views::RestRemindWgt</name>
    <message>
        <source>%1min</source>
        <translation>%1分钟</translation>
    </message>
    <message>
        <source>%1hr</source>
        <translation>%1小时</translation>
    </message>
    <message>
        <source>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;You have used PC &lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(184, 0, 0);&apos;&gt;  longer than %1.&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;Take a break.&lt;/font&gt;</source>
        <translation>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;您已连续使用电脑&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(184, 0, 0);&apos;&gt;超过%1，&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;请休息一下。&lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;You have used PC &lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;  longer than %1.&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;Take a break.&lt;/font&gt;</source>
        <translation>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;您已连续使用电脑&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;超过%1，&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;请休息一下。&lt;/font&gt;</translation>
    </message>
    <message>
        <source>No Screen Lock</source>
        <translation>不锁屏</translation>
    </message>
    <message>
        <source>No more reminders today</source>
        <translation>今天不再提醒</translation>
    </message>
</context>
</TS>
