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
    <name>views::AttentionRemindWgt</name>
    <message>
        <source>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;Stay focused &lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;for efficiency.&lt;/font&gt;</source>
        <translation>&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, 173);&apos;&gt;请集中注意力，&lt;/font&gt;&lt;font style = &apos;font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(48, 49, 51);&apos;&gt;提高工作学习效率。&lt;/font&gt;</translation>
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
