<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BRController</name>
    <message numerus="yes">
        <source>The metadata of %n photos could not be read; they were left as they were.</source>
        <translation>
            <numerusform>The metadata of %n photo could not be read; it was left as it was.</numerusform>
            <numerusform>The metadata of %n photos could not be read; they were left as they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Items</source>
        <translation>
            <numerusform>%n Item</numerusform>
            <numerusform>%n Items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRKeywordsPane</name>
    <message numerus="yes">
        <source>Are you sure you want to delete %n keywords from all photos? This cannot be undone.</source>
        <translation>
            <numerusform>Are you sure you want to delete %n keyword from all photos? This cannot be undone.</numerusform>
            <numerusform>Are you sure you want to delete %n keywords from all photos? This cannot be undone.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Plus %n more...</source>
        <translation>
            <numerusform>Plus %n more...</numerusform>
            <numerusform>Plus %n more...</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRMapViewController</name>
    <message numerus="yes">
        <source>Set the location of %n photos from their GPS coordinates</source>
        <translation>
            <numerusform>Set the location of %n photo from its GPS coordinates</numerusform>
            <numerusform>Set the location of %n photos from their GPS coordinates</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRPlugin</name>
    <message numerus="yes">
        <source>%n items copied: Paste puts them in the folder shown</source>
        <translation>
            <numerusform>%n item copied: Paste puts it in the folder shown</numerusform>
            <numerusform>%n items copied: Paste puts them in the folder shown</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GXPlugin</name>
    <message numerus="yes">
        <source>Imported %n resize presets.</source>
        <translation>
            <numerusform>Imported %n resize preset.</numerusform>
            <numerusform>Imported %n resize presets.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %n resize presets. These files are not resize presets or could not be read: %1</source>
        <translation>
            <numerusform>Imported %n resize preset. These files are not resize presets or could not be read: %1</numerusform>
            <numerusform>Imported %n resize presets. These files are not resize presets or could not be read: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message numerus="yes">
        <source>Refreshing the preview of %n photos</source>
        <translation>
            <numerusform>Refreshing the preview of %n photo</numerusform>
            <numerusform>Refreshing the preview of %n photos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXAssetMgrDlg</name>
    <message numerus="yes">
        <source>The import job has processed %n items.</source>
        <translation>
            <numerusform>The import job has processed %n item.</numerusform>
            <numerusform>The import job has processed %n items.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXDocMgr</name>
    <message numerus="yes">
        <source>There are %n photos selected. Are you sure you want to work with all of them?</source>
        <translation>
            <numerusform>There is %n photo selected. Are you sure you want to work with it?</numerusform>
            <numerusform>There are %n photos selected. Are you sure you want to work with all of them?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXExportMgr</name>
    <message numerus="yes">
        <source>%n photos were exported to %1.</source>
        <translation>
            <numerusform>%n photo was exported to %1.</numerusform>
            <numerusform>%n photos were exported to %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos were exported, the first to %1.</source>
        <translation>
            <numerusform>%n photo was exported to %1.</numerusform>
            <numerusform>%n photos were exported, the first to %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXFileOpService</name>
    <message numerus="yes">
        <source>Are you sure you want to move %n items to the Trash? Any associated versions will be moved as well.</source>
        <translation>
            <numerusform>Are you sure you want to move %n item to the Trash? Any associated versions will be moved as well.</numerusform>
            <numerusform>Are you sure you want to move %n items to the Trash? Any associated versions will be moved as well.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to permanently delete %n items? You cannot undo this operation.</source>
        <translation>
            <numerusform>Are you sure you want to permanently delete %n item? You cannot undo this operation.</numerusform>
            <numerusform>Are you sure you want to permanently delete %n items? You cannot undo this operation.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXInfoNavigator</name>
    <message numerus="yes">
        <source>%n bytes</source>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Photos</source>
        <translation>
            <numerusform>%n Photo</numerusform>
            <numerusform>%n Photos</numerusform>
        </translation>
    </message>
</context>
</TS>
