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
    <message numerus="yes">
        <source>Metadata change will be applied to the %n selected photos.</source>
        <translation>
            <numerusform>Metadata change will be applied to the %n selected photo.</numerusform>
            <numerusform>Metadata change will be applied to the %n selected photos.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRFindSimilarController</name>
    <message numerus="yes">
        <source>%n photos have no capture date and were not compared. Set Advanced &gt; Time Gap to 0 to compare photos without one.</source>
        <translation>
            <numerusform>%n photo has no capture date and was not compared. Set Advanced &gt; Time Gap to 0 to compare photos without one.</numerusform>
            <numerusform>%n photos have no capture date and were not compared. Set Advanced &gt; Time Gap to 0 to compare photos without one.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRFocusStackDlg</name>
    <message numerus="yes">
        <source>%1 of %n Photos</source>
        <translation>
            <numerusform>%1 of %n Photo</numerusform>
            <numerusform>%1 of %n Photos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRFocusStackMgr</name>
    <message numerus="yes">
        <source>%n photos</source>
        <translation>
            <numerusform>%n photo</numerusform>
            <numerusform>%n photos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRHDRBatchMgr</name>
    <message numerus="yes">
        <source>Folder &apos;%1&apos; holds more than %n photos; left out: %2</source>
        <translation>
            <numerusform>Folder &apos;%1&apos; holds more than %n photo; left out: %2</numerusform>
            <numerusform>Folder &apos;%1&apos; holds more than %n photos; left out: %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRHDRDlg</name>
    <message numerus="yes">
        <source>%1 of %n photos, %2 EV Range</source>
        <translation>
            <numerusform>%1 of %n photo, %2 EV Range</numerusform>
            <numerusform>%1 of %n photos, %2 EV Range</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRImportDlg</name>
    <message numerus="yes">
        <source>%1 of %n files</source>
        <translation>
            <numerusform>%1 of %n file</numerusform>
            <numerusform>%1 of %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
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
    <message numerus="yes">
        <source>Set the location of %1 of %n photos from their GPS coordinates; see the log for the others</source>
        <translation>
            <numerusform>Set the location of %1 of %n photo from its GPS coordinates; see the log for the others</numerusform>
            <numerusform>Set the location of %1 of %n photos from their GPS coordinates; see the log for the others</numerusform>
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
    <name>BRPublishDlg</name>
    <message numerus="yes">
        <source>%n photos</source>
        <translation>
            <numerusform>%n photo</numerusform>
            <numerusform>%n photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n videos</source>
        <translation>
            <numerusform>%n video</numerusform>
            <numerusform>%n videos</numerusform>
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
    <name>PCController</name>
    <message numerus="yes">
        <source>You are trying to insert %n files as layers are you sure?</source>
        <translation>
            <numerusform>You are trying to insert %n file as a layer, are you sure?</numerusform>
            <numerusform>You are trying to insert %n files as layers are you sure?</numerusform>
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
    <message numerus="yes">
        <source>The preset package &quot;%1&quot; has installed %n new files.</source>
        <translation>
            <numerusform>The preset package &quot;%1&quot; has installed %n new file.</numerusform>
            <numerusform>The preset package &quot;%1&quot; has installed %n new files.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files were not installed because no product here uses them.</source>
        <translation>
            <numerusform>%n file was not installed because no product here uses it.</numerusform>
            <numerusform>%n files were not installed because no product here uses them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n legacy effects presets were converted into edit presets.</source>
        <translation>
            <numerusform>%n legacy effects preset was converted into an edit preset.</numerusform>
            <numerusform>%n legacy effects presets were converted into edit presets.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>There were %n errors. Press the Show Log button to see the errors.</source>
        <translation>
            <numerusform>There was %n error. Press the Show Log button to see it.</numerusform>
            <numerusform>There were %n errors. Press the Show Log button to see the errors.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Originals for these %n photos are not available. They may still be uploading or you may need to select Upload Originals when publishing to %1.</source>
        <translation>
            <numerusform>The original of %n photo is not available. It may still be uploading or you may need to select Upload Originals when publishing to %1.</numerusform>
            <numerusform>Originals for these %n photos are not available. They may still be uploading or you may need to select Upload Originals when publishing to %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A Time-Lapse needs at least two photos of the shape and orientation of &quot;%1&quot;; of the %n photos, %2 turned otherwise and %3 of another shape (width to height) were left out. Choose photos of one shape and try again.</source>
        <translation>
            <numerusform>A Time-Lapse needs at least two photos of the shape and orientation of &quot;%1&quot;; of the %n photo, %2 turned otherwise and %3 of another shape (width to height) were left out. Choose photos of one shape and try again.</numerusform>
            <numerusform>A Time-Lapse needs at least two photos of the shape and orientation of &quot;%1&quot;; of the %n photos, %2 turned otherwise and %3 of another shape (width to height) were left out. Choose photos of one shape and try again.</numerusform>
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
    <name>SXFileOpRename</name>
    <message numerus="yes">
        <source>%n files could not be renamed because of errors.</source>
        <translation>
            <numerusform>%n file could not be renamed because of errors.</numerusform>
            <numerusform>%n files could not be renamed because of errors.</numerusform>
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
    <name>SXImportPresetCmd</name>
    <message numerus="yes">
        <source>%n presets</source>
        <translation>
            <numerusform>%n preset</numerusform>
            <numerusform>%n presets</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n errors</source>
        <translation>
            <numerusform>%n error</numerusform>
            <numerusform>%n errors</numerusform>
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
<context>
    <name>SXMainWindowFiles</name>
    <message numerus="yes">
        <source>%1 edits one photo at a time: %2 is open, %n other photos were not opened.</source>
        <translation>
            <numerusform>%1 edits one photo at a time: %2 is open, %n other photo was not opened.</numerusform>
            <numerusform>%1 edits one photo at a time: %2 is open, %n other photos were not opened.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos were not opened, because another photo is being edited.</source>
        <translation>
            <numerusform>%n photo was not opened, because another photo is being edited.</numerusform>
            <numerusform>%n photos were not opened, because another photo is being edited.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXPanoramaDlg</name>
    <message numerus="yes">
        <source>%1 of %n Photos Merged</source>
        <translation>
            <numerusform>%1 of %n Photo Merged</numerusform>
            <numerusform>%1 of %n Photos Merged</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXPanoramaMgr</name>
    <message numerus="yes">
        <source>A panorama can be made from at most %n photos; %1 are selected. Select fewer photos and try again.</source>
        <translation>
            <numerusform>A panorama can be made from at most %n photo; %1 are selected. Select fewer photos and try again.</numerusform>
            <numerusform>A panorama can be made from at most %n photos; %1 are selected. Select fewer photos and try again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n Photos Merged</source>
        <translation>
            <numerusform>%1 of %n Photo Merged</numerusform>
            <numerusform>%1 of %n Photos Merged</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Batch Panorama: %1 created, %n folders with too few photos, %2 failed</source>
        <translation>
            <numerusform>Batch Panorama: %1 created, %n folder with too few photos, %2 failed</numerusform>
            <numerusform>Batch Panorama: %1 created, %n folders with too few photos, %2 failed</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXUtils</name>
    <message numerus="yes">
        <source>%n Photos Exported.</source>
        <translation>
            <numerusform>%n Photo Exported.</numerusform>
            <numerusform>%n Photos Exported.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>There were %n errors. Press the Show Log button to see the errors.</source>
        <translation>
            <numerusform>There was %n error. Press the Show Log button to see it.</numerusform>
            <numerusform>There were %n errors. Press the Show Log button to see the errors.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos were written under a new name so that a photo of this %1 was not replaced. The log names each one.</source>
        <translation>
            <numerusform>%n photo was written under a new name so that a photo of this %1 was not replaced. The log names it.</numerusform>
            <numerusform>%n photos were written under a new name so that a photo of this %1 was not replaced. The log names each one.</numerusform>
        </translation>
    </message>
</context>
</TS>
