<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>Window</name>
    <message>
        <source>&amp;About Sarnovax</source>
        <translation>Ü&amp;ber Sarnovax</translation>
    </message>
    <message>
        <source>&amp;Arrange Icons</source>
        <translation>&amp;Symbole anordnen</translation>
    </message>
    <message>
        <source>&amp;Author:</source>
        <translation>&amp;Verfasser:</translation>
    </message>
    <message>
        <source>&amp;Automatic Backups</source>
        <translation>A&amp;utomatische Sicherungen</translation>
    </message>
    <message>
        <source>&amp;Back Up...</source>
        <translation>&amp;Sichern...</translation>
    </message>
    <message>
        <source>&amp;Book:</source>
        <translation>&amp;Buch:</translation>
    </message>
    <message>
        <source>&amp;Cancel!</source>
        <translation>&amp;Abbrechen!</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>&amp;Überlappend</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>Ä&amp;ndern</translation>
    </message>
    <message>
        <source>&amp;Comments:</source>
        <translation>&amp;Anmerkungen:</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Data Folder...</source>
        <translation>&amp;Datenordner...</translation>
    </message>
    <message>
        <source>&amp;Date:</source>
        <translation>&amp;Datum:</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Disk Number:</source>
        <translation>Daten&amp;träger:</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Edit Books</source>
        <translation>Bü&amp;cher bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Facing Pages!</source>
        <translation>&amp;Doppelseiten!</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;File Name:</source>
        <translation>&amp;Dateiname:</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;How to Use Help</source>
        <translation>&amp;Benutzung der Hilfe</translation>
    </message>
    <message>
        <source>&amp;Insert</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Jump!</source>
        <translation>&amp;Springen!</translation>
    </message>
    <message>
        <source>&amp;New Testament</source>
        <translation>&amp;Neues Testament</translation>
    </message>
    <message>
        <source>&amp;New Testament Book:</source>
        <translation>Buch des &amp;Neuen Testaments:</translation>
    </message>
    <message>
        <source>&amp;Next Page!</source>
        <translation>&amp;Nächste Seite!</translation>
    </message>
    <message>
        <source>&amp;Occasion:</source>
        <translation>&amp;Anlass:</translation>
    </message>
    <message>
        <source>&amp;Occassion</source>
        <translation>&amp;Anlass</translation>
    </message>
    <message>
        <source>&amp;Old Testament</source>
        <translation>&amp;Altes Testament</translation>
    </message>
    <message>
        <source>&amp;Old Testament Book:</source>
        <translation>Buch des &amp;Alten Testaments:</translation>
    </message>
    <message>
        <source>&amp;Passage:</source>
        <translation>&amp;Bibelstelle:</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;Previous Page!</source>
        <translation>&amp;Vorige Seite!</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Drucken</translation>
    </message>
    <message>
        <source>&amp;Print Setup ...</source>
        <translation>Drucker&amp;einrichtung ...</translation>
    </message>
    <message>
        <source>&amp;Print!</source>
        <translation>&amp;Drucken!</translation>
    </message>
    <message>
        <source>&amp;Resource Title:</source>
        <translation>&amp;Titel der Quelle:</translation>
    </message>
    <message>
        <source>&amp;Restore...</source>
        <translation>&amp;Wiederherstellen...</translation>
    </message>
    <message>
        <source>&amp;Search for Help On...</source>
        <translation>Hilfe &amp;suchen zu...</translation>
    </message>
    <message>
        <source>&amp;Select</source>
        <translation>&amp;Auswählen</translation>
    </message>
    <message>
        <source>&amp;Sermons</source>
        <translation>&amp;Predigten</translation>
    </message>
    <message>
        <source>&amp;Theme:</source>
        <translation>T&amp;hema:</translation>
    </message>
    <message>
        <source>&amp;Title:</source>
        <translation>&amp;Titel:</translation>
    </message>
    <message>
        <source>&amp;View/Edit Sermons</source>
        <translation>Predigten &amp;ansehen/bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>&amp;Zoom In!</source>
        <translation>&amp;Vergrößern!</translation>
    </message>
    <message>
        <source>A passage such as Rom 8:28-39, Ps 23 or 1 Cor 13</source>
        <translation>Eine Bibelstelle wie Röm 8,28-39, Ps 23 oder 1 Kor 13</translation>
    </message>
    <message>
        <source>About Sarnovax</source>
        <translation>Über Sarnovax</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Anschrift:</translation>
    </message>
    <message>
        <source>Align all window icons</source>
        <translation>Alle Fenstersymbole ausrichten</translation>
    </message>
    <message>
        <source>Apt/Suite:</source>
        <translation>Wohnung:</translation>
    </message>
    <message>
        <source>At exit, back up the catalogue once a day, keeping the newest 7</source>
        <translation>Beim Beenden den Katalog einmal am Tag sichern; die neuesten 7 bleiben</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Verfasser</translation>
    </message>
    <message>
        <source>Beta Testing Registration</source>
        <translation>Anmeldung als Betatester</translation>
    </message>
    <message>
        <source>Book</source>
        <translation>Buch</translation>
    </message>
    <message>
        <source>Browse New Testament Books</source>
        <translation>Bücher des Neuen Testaments</translation>
    </message>
    <message>
        <source>Browse Occasions</source>
        <translation>Anlässe</translation>
    </message>
    <message>
        <source>Browse Other Resources</source>
        <translation>Andere Quellen</translation>
    </message>
    <message>
        <source>Browsing Records</source>
        <translation>Datensätze durchsehen</translation>
    </message>
    <message>
        <source>By Date</source>
        <translation>Nach Datum</translation>
    </message>
    <message>
        <source>By Occasion</source>
        <translation>Nach Anlass</translation>
    </message>
    <message>
        <source>By Theme</source>
        <translation>Nach Thema</translation>
    </message>
    <message>
        <source>By Title</source>
        <translation>Nach Titel</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel the printing of this report</source>
        <translation>Das Drucken dieses Berichts abbrechen</translation>
    </message>
    <message>
        <source>Cancel this selection</source>
        <translation>Diese Auswahl abbrechen</translation>
    </message>
    <message>
        <source>Change selected occasion</source>
        <translation>Den gewählten Anlass ändern</translation>
    </message>
    <message>
        <source>Change selected resource</source>
        <translation>Die gewählte Quelle ändern</translation>
    </message>
    <message>
        <source>Changed elsewhere</source>
        <translation>Anderswo geändert</translation>
    </message>
    <message>
        <source>Chapter:</source>
        <translation>Kapitel:</translation>
    </message>
    <message>
        <source>City:</source>
        <translation>Ort:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close Other Resource Window</source>
        <translation>Das Fenster schließen</translation>
    </message>
    <message>
        <source>Close occasion screen</source>
        <translation>Das Fenster schließen</translation>
    </message>
    <message>
        <source>Close the window</source>
        <translation>Das Fenster schließen</translation>
    </message>
    <message>
        <source>Close view/edit screen</source>
        <translation>Das Fenster schließen</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Anmerkungen</translation>
    </message>
    <message>
        <source>Confirm Delete</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>Copy item to Windows Clipboard</source>
        <translation>In die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Create and Arrange windows</source>
        <translation>Fenster anordnen</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>Dank</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Delete Operation Error</source>
        <translation>Fehler beim Löschen</translation>
    </message>
    <message>
        <source>Delete a sermon</source>
        <translation>Eine Predigt löschen</translation>
    </message>
    <message>
        <source>Delete selected occasion</source>
        <translation>Den gewählten Anlass löschen</translation>
    </message>
    <message>
        <source>Delete selected resource</source>
        <translation>Die gewählte Quelle löschen</translation>
    </message>
    <message>
        <source>Disk Number</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>Duplicate Key Error</source>
        <translation>Doppelter Schlüssel</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Edit Books</source>
        <translation>Bücher bearbeiten</translation>
    </message>
    <message>
        <source>Edit New Testament Books</source>
        <translation>Bücher des Neuen Testaments bearbeiten</translation>
    </message>
    <message>
        <source>Edit Occassions</source>
        <translation>Anlässe bearbeiten</translation>
    </message>
    <message>
        <source>Edit Old Testament Books</source>
        <translation>Bücher des Alten Testaments bearbeiten</translation>
    </message>
    <message>
        <source>Edit Other Resources</source>
        <translation>Andere Quellen bearbeiten</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Exit &amp; save comment</source>
        <translation>Anmerkung speichern und schließen</translation>
    </message>
    <message>
        <source>Exit &amp; save occasion</source>
        <translation>Anlass speichern und schließen</translation>
    </message>
    <message>
        <source>Exit &amp; save resource</source>
        <translation>Quelle speichern und schließen</translation>
    </message>
    <message>
        <source>Exit &amp; save sermon</source>
        <translation>Predigt speichern und schließen</translation>
    </message>
    <message>
        <source>Exit this application</source>
        <translation>Das Programm beenden</translation>
    </message>
    <message>
        <source>Fax:</source>
        <translation>Fax:</translation>
    </message>
    <message>
        <source>File Access Error</source>
        <translation>Fehler beim Dateizugriff</translation>
    </message>
    <message>
        <source>File Creation Error</source>
        <translation>Fehler beim Anlegen der Datei</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Find by &amp;Passage...</source>
        <translation>Nach &amp;Bibelstelle suchen...</translation>
    </message>
    <message>
        <source>Find by Passage</source>
        <translation>Nach Bibelstelle suchen</translation>
    </message>
    <message>
        <source>Find the sermons on a passage of the Bible</source>
        <translation>Die Predigten über eine Bibelstelle finden</translation>
    </message>
    <message>
        <source>Find the sermons on this passage</source>
        <translation>Die Predigten über diese Bibelstelle suchen</translation>
    </message>
    <message>
        <source>Future Enhancements</source>
        <translation>Geplante Erweiterungen</translation>
    </message>
    <message>
        <source>Get help</source>
        <translation>Hilfe zeigen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>How To &amp;Beta Test</source>
        <translation>Als &amp;Betatester mitmachen</translation>
    </message>
    <message>
        <source>How To Beta Test</source>
        <translation>Als Betatester mitmachen</translation>
    </message>
    <message>
        <source>How to use Windows Help</source>
        <translation>Wie die Hilfe benutzt wird</translation>
    </message>
    <message>
        <source>ISBN Number:</source>
        <translation>ISBN:</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Insert a new occasion</source>
        <translation>Einen neuen Anlass anlegen</translation>
    </message>
    <message>
        <source>Insert a new resource</source>
        <translation>Eine neue Quelle anlegen</translation>
    </message>
    <message>
        <source>Insert a new sermon</source>
        <translation>Eine neue Predigt anlegen</translation>
    </message>
    <message>
        <source>Internet Address:</source>
        <translation>Internetadresse:</translation>
    </message>
    <message>
        <source>Invalid File</source>
        <translation>Ungültige Datei</translation>
    </message>
    <message>
        <source>Invalid Key</source>
        <translation>Ungültiger Schlüssel</translation>
    </message>
    <message>
        <source>Issue:</source>
        <translation>Ausgabe:</translation>
    </message>
    <message>
        <source>Jump to a Report Page</source>
        <translation>Zu einer Seite springen</translation>
    </message>
    <message>
        <source>Jump to a selected page of the report</source>
        <translation>Zu einer gewählten Seite springen</translation>
    </message>
    <message>
        <source>Jump to the selected page</source>
        <translation>Zur gewählten Seite springen</translation>
    </message>
    <message>
        <source>Key Rebuild Error</source>
        <translation>Fehler beim Neuaufbau des Schlüssels</translation>
    </message>
    <message>
        <source>Magazine</source>
        <translation>Zeitschrift</translation>
    </message>
    <message>
        <source>Make all open windows visible</source>
        <translation>Alle offenen Fenster sichtbar machen</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>New Testament</source>
        <translation>Neues Testament</translation>
    </message>
    <message>
        <source>New Testament Books</source>
        <translation>Bücher des Neuen Testaments</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Occasion</source>
        <translation>Anlass</translation>
    </message>
    <message>
        <source>Occasions</source>
        <translation>Anlässe</translation>
    </message>
    <message>
        <source>Occassion:</source>
        <translation>Anlass:</translation>
    </message>
    <message>
        <source>Old Testament</source>
        <translation>Altes Testament</translation>
    </message>
    <message>
        <source>Other &amp;Resources</source>
        <translation>Andere &amp;Quellen</translation>
    </message>
    <message>
        <source>Other Resources</source>
        <translation>Andere Quellen</translation>
    </message>
    <message>
        <source>Page:</source>
        <translation>Seite:</translation>
    </message>
    <message>
        <source>Paste contents of Windows Clipboard</source>
        <translation>Inhalt der Zwischenablage einfügen</translation>
    </message>
    <message>
        <source>Phone:</source>
        <translation>Telefon:</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>Druckvorschau</translation>
    </message>
    <message>
        <source>Print the registration form</source>
        <translation>Das Anmeldeformular drucken</translation>
    </message>
    <message>
        <source>Print this report</source>
        <translation>Diesen Bericht drucken</translation>
    </message>
    <message>
        <source>Program Author</source>
        <translation>Programmautor</translation>
    </message>
    <message>
        <source>Progress...</source>
        <translation>Fortschritt...</translation>
    </message>
    <message>
        <source>Public Release</source>
        <translation>Öffentliche Ausgabe</translation>
    </message>
    <message>
        <source>Publisher:</source>
        <translation>Verlag:</translation>
    </message>
    <message>
        <source>Radio Button to choose type of resource</source>
        <translation>Art der Quelle wählen</translation>
    </message>
    <message>
        <source>Record Insert Error</source>
        <translation>Fehler beim Einfügen</translation>
    </message>
    <message>
        <source>Record Retrieval Error</source>
        <translation>Fehler beim Lesen</translation>
    </message>
    <message>
        <source>Record Update Error</source>
        <translation>Fehler beim Speichern</translation>
    </message>
    <message>
        <source>Record Will Be Added</source>
        <translation>Datensatz wird hinzugefügt</translation>
    </message>
    <message>
        <source>Record Will Be Changed</source>
        <translation>Datensatz wird geändert</translation>
    </message>
    <message>
        <source>Referential Integrity Delete Error</source>
        <translation>Löschen verletzt Verweise</translation>
    </message>
    <message>
        <source>Registration Form</source>
        <translation>Anmeldeformular</translation>
    </message>
    <message>
        <source>Registration Methods</source>
        <translation>Anmeldewege</translation>
    </message>
    <message>
        <source>Remove item to Windows Clipboard</source>
        <translation>In die Zwischenablage verschieben</translation>
    </message>
    <message>
        <source>Replace the catalogue with a backup</source>
        <translation>Den Katalog durch eine Sicherung ersetzen</translation>
    </message>
    <message>
        <source>Resource Title</source>
        <translation>Titel der Quelle</translation>
    </message>
    <message>
        <source>Save the registration details</source>
        <translation>Die Anmeldedaten speichern</translation>
    </message>
    <message>
        <source>Search for help on a subject</source>
        <translation>Hilfe zu einem Thema suchen</translation>
    </message>
    <message>
        <source>Select a page of the report</source>
        <translation>Eine Seite des Berichts wählen</translation>
    </message>
    <message>
        <source>Select a sermon</source>
        <translation>Eine Predigt auswählen</translation>
    </message>
    <message>
        <source>Select an occasion</source>
        <translation>Einen Anlass auswählen</translation>
    </message>
    <message>
        <source>Select resource</source>
        <translation>Quelle auswählen</translation>
    </message>
    <message>
        <source>Select type of resource</source>
        <translation>Art der Quelle wählen</translation>
    </message>
    <message>
        <source>Sermons on the passage</source>
        <translation>Predigten über die Bibelstelle</translation>
    </message>
    <message>
        <source>Setup printer</source>
        <translation>Drucker einrichten</translation>
    </message>
    <message>
        <source>Show or change the folder that holds the catalogue</source>
        <translation>Den Ordner des Katalogs zeigen oder wechseln</translation>
    </message>
    <message>
        <source>Sort by Date</source>
        <translation>Nach Datum sortieren</translation>
    </message>
    <message>
        <source>Sort by Occasion</source>
        <translation>Nach Anlass sortieren</translation>
    </message>
    <message>
        <source>Sort by Theme</source>
        <translation>Nach Thema sortieren</translation>
    </message>
    <message>
        <source>Sort by author</source>
        <translation>Nach Verfasser sortieren</translation>
    </message>
    <message>
        <source>Sort by resource title</source>
        <translation>Nach Titel der Quelle sortieren</translation>
    </message>
    <message>
        <source>Sort by title</source>
        <translation>Nach Titel sortieren</translation>
    </message>
    <message>
        <source>Special thanks to:</source>
        <translation>Besonderer Dank an:</translation>
    </message>
    <message>
        <source>Stack all open windows</source>
        <translation>Alle offenen Fenster stapeln</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>Bundesland:</translation>
    </message>
    <message>
        <source>T&amp;ile</source>
        <translation>&amp;Nebeneinander</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Thema</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>Transaction Framing Error</source>
        <translation>Transaktionsfehler</translation>
    </message>
    <message>
        <source>Type a passage and press Find.</source>
        <translation>Eine Bibelstelle eingeben und Suchen drücken.</translation>
    </message>
    <message>
        <source>Type of Resource</source>
        <translation>Art der Quelle</translation>
    </message>
    <message>
        <source>Update Occassion</source>
        <translation>Anlass bearbeiten</translation>
    </message>
    <message>
        <source>Update Operation Error</source>
        <translation>Fehler beim Ändern</translation>
    </message>
    <message>
        <source>Update/View Sermons</source>
        <translation>Predigt ansehen/bearbeiten</translation>
    </message>
    <message>
        <source>Verse:</source>
        <translation>Vers:</translation>
    </message>
    <message>
        <source>View or change a sermon</source>
        <translation>Eine Predigt ansehen oder ändern</translation>
    </message>
    <message>
        <source>View or change the selected sermon</source>
        <translation>Die gewählte Predigt ansehen oder ändern</translation>
    </message>
    <message>
        <source>View the contents of the help file</source>
        <translation>Den Inhalt der Hilfe zeigen</translation>
    </message>
    <message>
        <source>View the next page(s) of this report</source>
        <translation>Die nächsten Seiten zeigen</translation>
    </message>
    <message>
        <source>View the previous page(s) of this report</source>
        <translation>Die vorigen Seiten zeigen</translation>
    </message>
    <message>
        <source>View the report two pages at a time</source>
        <translation>Den Bericht in Doppelseiten zeigen</translation>
    </message>
    <message>
        <source>View/&amp;Change</source>
        <translation>Ä&amp;ndern</translation>
    </message>
    <message>
        <source>View/Change</source>
        <translation>Ansehen/Ändern</translation>
    </message>
    <message>
        <source>View/Edit New Testament Books</source>
        <translation>Bücher des Neuen Testaments ansehen/bearbeiten</translation>
    </message>
    <message>
        <source>View/Edit Occasions</source>
        <translation>Anlässe ansehen/bearbeiten</translation>
    </message>
    <message>
        <source>View/Edit Other Resources</source>
        <translation>Andere Quellen ansehen/bearbeiten</translation>
    </message>
    <message>
        <source>View/Edit Sermons</source>
        <translation>Predigten ansehen/bearbeiten</translation>
    </message>
    <message>
        <source>View/Edit books of the Old Testament</source>
        <translation>Bücher des Alten Testaments ansehen/bearbeiten</translation>
    </message>
    <message>
        <source>Windows Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Write the whole catalogue into one backup file</source>
        <translation>Den ganzen Katalog in eine Sicherungsdatei schreiben</translation>
    </message>
    <message>
        <source>Zip Code:</source>
        <translation>Postleitzahl:</translation>
    </message>
    <message>
        <source>Zoom in on a page of this report</source>
        <translation>Eine Seite vergrößern</translation>
    </message>
    <message>
        <source>Zoom in on this page</source>
        <translation>Diese Seite vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Find by P&amp;assage...</source>
        <translation>Nach &amp;Bibelstelle...</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; (%2) cannot be stored: the catalogue keeps its text in the Windows-1252 character set (Western European letters). Please type it differently.</source>
        <translation>Das Zeichen „%1“ (%2) kann nicht gespeichert werden: Der Katalog speichert seine Texte im Zeichensatz Windows-1252 (westeuropäische Buchstaben). Bitte anders schreiben.</translation>
    </message>
    <message>
        <source>Character Not Stored</source>
        <translation>Zeichen nicht gespeichert</translation>
    </message>
    <message>
        <source>Type a passage, for example Romans 8:28.</source>
        <translation>Geben Sie eine Bibelstelle ein, zum Beispiel Römer 8:28.</translation>
    </message>
    <message>
        <source>Start with the book: %1 has no book name (for example Romans 8:28).</source>
        <translation>Beginnen Sie mit dem Buch: %1 nennt kein Buch (zum Beispiel Römer 8:28).</translation>
    </message>
    <message>
        <source>%1 could be %2: write more of the name.</source>
        <translation>%1 kann %2 sein: Schreiben Sie mehr vom Namen.</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>No book of the Bible is called %1.</source>
        <translation>Kein Buch der Bibel heißt %1.</translation>
    </message>
    <message>
        <source>Could not read %1 after %2: %3.</source>
        <translation>%1 nach %2 ist nicht lesbar: %3.</translation>
    </message>
    <message>
        <source>write a chapter and verse as in Romans 8:28, a range as in Romans 8:28-39</source>
        <translation>schreiben Sie Kapitel und Vers wie in Römer 8:28, einen Bereich wie in Römer 8:28-39</translation>
    </message>
    <message>
        <source>Could not read %1: find one passage at a time.</source>
        <translation>%1 ist nicht lesbar: Suchen Sie eine Bibelstelle nach der anderen.</translation>
    </message>
    <message>
        <source>%1 has only one chapter: there is no chapter %2.</source>
        <translation>%1 hat nur ein Kapitel: Ein Kapitel %2 gibt es nicht.</translation>
    </message>
    <message>
        <source>There is no verse 0: verses count from 1 (%1).</source>
        <translation>Einen Vers 0 gibt es nicht: Verse zählen ab 1 (%1).</translation>
    </message>
    <message>
        <source>%1 has %2 chapters: there is no chapter %3.</source>
        <translation>%1 hat %2 Kapitel: Ein Kapitel %3 gibt es nicht.</translation>
    </message>
    <message>
        <source>%1 has %2 verses: there is no verse %3.</source>
        <translation>%1 hat %2 Verse: Einen Vers %3 gibt es nicht.</translation>
    </message>
    <message>
        <source>The passage ends before it begins: %1.</source>
        <translation>Die Bibelstelle endet, bevor sie beginnt: %1.</translation>
    </message>
    <message>
        <source>the references could not all be read (%1); </source>
        <translation>die Bibelstellen konnten nicht alle gelesen werden (%1); </translation>
    </message>
    <message>
        <source>no sermon has a reference to it.</source>
        <translation>keine Predigt verweist darauf.</translation>
    </message>
    <message>
        <source>1 sermon.</source>
        <translation>1 Predigt.</translation>
    </message>
    <message>
        <source>%1 sermons.</source>
        <translation>%1 Predigten.</translation>
    </message>
    <message>
        <source>Type words or &quot;a phrase&quot; to find.</source>
        <translation>Geben Sie Wörter oder „eine Wendung“ zum Suchen ein.</translation>
    </message>
    <message>
        <source>Search cancelled: </source>
        <translation>Suche abgebrochen: </translation>
    </message>
    <message>
        <source>the catalogue could not all be read (%1): </source>
        <translation>der Katalog konnte nicht ganz gelesen werden (%1): </translation>
    </message>
    <message>
        <source>no sermon holds these words.</source>
        <translation>keine Predigt enthält diese Wörter.</translation>
    </message>
    <message>
        <source>1 sermon, best match first.</source>
        <translation>1 Predigt, beste Treffer zuerst.</translation>
    </message>
    <message>
        <source>%1 sermons, best matches first.</source>
        <translation>%1 Predigten, beste Treffer zuerst.</translation>
    </message>
    <message>
        <source>Passage</source>
        <translation>Bibelstelle</translation>
    </message>
    <message>
        <source>Resource</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>%1 could mean more than one book: write more of the name.</source>
        <translation>%1 kann mehr als ein Buch meinen: Schreiben Sie mehr vom Namen.</translation>
    </message>
    <message>
        <source>The first date comes after the last: no sermon lies between them.</source>
        <translation>Das erste Datum liegt nach dem letzten: Dazwischen liegt keine Predigt.</translation>
    </message>
    <message>
        <source>View/Edit Sermons (Filtered: %1)</source>
        <translation>Predigten ansehen/bearbeiten (gefiltert: %1)</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>from %1</source>
        <translation>ab %1</translation>
    </message>
    <message>
        <source>until %1</source>
        <translation>bis %1</translation>
    </message>
    <message>
        <source>Filter Sermons</source>
        <translation>Predigten filtern</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;Von:</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>&amp;Bis:</translation>
    </message>
    <message>
        <source>T&amp;heme:</source>
        <translation>T&amp;hema:</translation>
    </message>
    <message>
        <source>&amp;Book of the Bible:</source>
        <translation>B&amp;uch der Bibel:</translation>
    </message>
    <message>
        <source>Show &amp;All</source>
        <translation>&amp;Alle zeigen</translation>
    </message>
    <message>
        <source>The first date to show (empty: no limit)</source>
        <translation>Das erste gezeigte Datum (leer: keine Grenze)</translation>
    </message>
    <message>
        <source>The last date to show (empty: no limit)</source>
        <translation>Das letzte gezeigte Datum (leer: keine Grenze)</translation>
    </message>
    <message>
        <source>The sermons of this occasion</source>
        <translation>Die Predigten zu diesem Anlass</translation>
    </message>
    <message>
        <source>The sermons whose theme begins with this</source>
        <translation>Die Predigten, deren Thema so beginnt</translation>
    </message>
    <message>
        <source>The sermons with a reference to this book, for example Romans or Rom</source>
        <translation>Die Predigten mit einer Bibelstelle aus diesem Buch, zum Beispiel Romans oder Rom</translation>
    </message>
    <message>
        <source>Show only the sermons that match</source>
        <translation>Nur die passenden Predigten zeigen</translation>
    </message>
    <message>
        <source>Show every sermon again</source>
        <translation>Wieder alle Predigten zeigen</translation>
    </message>
    <message>
        <source>Leave the filter as it was</source>
        <translation>Den Filter lassen, wie er war</translation>
    </message>
    <message>
        <source>Filte&amp;r...</source>
        <translation>Filte&amp;r...</translation>
    </message>
    <message>
        <source>Show only the sermons of some dates, an occasion, a theme or a book of the Bible</source>
        <translation>Nur die Predigten bestimmter Tage, eines Anlasses, eines Themas oder eines Buches der Bibel zeigen</translation>
    </message>
    <message>
        <source>&amp;Filter...</source>
        <translation>&amp;Filter...</translation>
    </message>
    <message>
        <source>The filter of the sermon list keeps no sermons: there is nothing to print.</source>
        <translation>Der Filter der Predigtliste lässt keine Predigt übrig: Es gibt nichts zu drucken.</translation>
    </message>
</context>
</TS>
