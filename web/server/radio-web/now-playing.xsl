<?xml version="1.0" encoding="UTF-8"?>
<!-- The radio server's whole web root: what one station plays now (its
     stream title, from the feed's tags), as plain text and nothing else of
     the server. nginx asks it as now-playing.xsl?mount=/<mount> for the
     page's /3rdparty/Tunora/webUI/radio/now/<mount>. -->
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="1.0">
  <xsl:output method="text" encoding="UTF-8" media-type="text/plain"/>
  <xsl:template match="/icestats">
    <xsl:value-of select="source/title"/>
  </xsl:template>
</xsl:stylesheet>
